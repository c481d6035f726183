// The facade fixture builds what its tests name: a scene whose page has the
// size asked for, laid out.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "api/tests/api_test_support.h"

namespace qor::testing {
namespace {

class ApiTestSupportTest : public FacadeTest {};

TEST_F(ApiTestSupportTest, TheSceneWithPageHasAPageOfTheSizeItNames) {
  const std::vector<std::pair<float, float>> sizes = {{800.0f, 600.0f}, {400.0f, 300.0f}, {100.0f, 80.0f}};
  for (const auto& [width, height] : sizes) {
    const auto [sceneBlock, page] = createSceneWithPage(width, height);
    EXPECT_EQ(qor().getWidth(page).value(), width);
    EXPECT_EQ(qor().getHeight(page).value(), height);
    EXPECT_EQ(qor().getWidthMode(page).value(), SizeMode::Absolute);
    EXPECT_EQ(qor().getGlobalBoundingBoxWidth(page).value(), width);
    EXPECT_EQ(qor().getGlobalBoundingBoxHeight(page).value(), height);
    EXPECT_EQ(qor().getParent(page).value(), sceneBlock);
  }
  const auto [sceneBlock, page] = createSceneWithPage();
  EXPECT_EQ(qor().getWidth(page).value(), 800.0f);
  EXPECT_EQ(qor().getHeight(page).value(), 600.0f);
}

}  // namespace
}  // namespace qor::testing
