// Viewport culling in a running engine: pages outside the camera's view
// (grown by its margin) are left out, and come back when they move into it.
#include <gtest/gtest.h>

#include "api/tests/geometry_test_support.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/scene/scene_actions.h"
#include "engine/scene/scene_queries.h"
#include "engine/scene/viewport_culling.h"

namespace qor::testing {
namespace {

class ViewportCullingTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    const ecs::Entity camera = scene::findCameraOfScene(scene(), toEntity(sceneId));
    reg().patch<designblocks::Camera>(camera, [](designblocks::Camera& c) {
      c.resolution = {800.0f, 600.0f};
      c.zoomLevel = 1.0f;
    });
    reg().patch<layout::Position>(camera, [](layout::Position& p) {
      p.left = layout::LayoutValue::designUnits(400.0f);
      p.top = layout::LayoutValue::designUnits(300.0f);
    });
    far = toBlock(designblocks::DesignBlockActions::createBlock(services(), "//velmar.qor/page"));
    scene::SceneActions::addPageToScene(scene(), toEntity(sceneId), toEntity(far));
    place(far, 0.0f, 0.0f, 800.0f, 600.0f);
    api->update();
    // A new page is placed beside the others first; then it moves away.
    EXPECT_TRUE(qor().setPositionX(far, 10000.0f).hasValue());
    api->update();
    api->update();
  }
  viewport::ViewportCullingService& culling() { return services().get<viewport::ViewportCullingService>(); }

  Block far = 0;
};

TEST_F(ViewportCullingTest, PagesOutsideTheViewAreLeftOut) {
  EXPECT_FALSE(culling().allVisible);
  EXPECT_TRUE(culling().isVisible(toEntity(page)));
  EXPECT_FALSE(culling().isVisible(toEntity(far)));
  // A selected block keeps its page visible wherever it is.
  ASSERT_TRUE(qor().setSelected(far, true).hasValue());
  api->update();
  EXPECT_TRUE(culling().isVisible(toEntity(far)));
  ASSERT_TRUE(qor().setSettingBool("features/viewportCullingEnabled", false).hasValue());
  api->update();
  EXPECT_TRUE(culling().allVisible);
}

TEST_F(ViewportCullingTest, AMovedPageComesBack) {
  ASSERT_FALSE(culling().isVisible(toEntity(far)));
  // Only the page moves: the camera, the page count and the tags stay.
  ASSERT_TRUE(qor().setPositionX(far, 900.0f).hasValue());
  api->update();
  api->update();
  EXPECT_TRUE(culling().isVisible(toEntity(far)));
  ASSERT_TRUE(qor().setPositionX(far, 20000.0f).hasValue());
  api->update();
  api->update();
  EXPECT_FALSE(culling().isVisible(toEntity(far)));
}

// Blocks that move onto, off and back onto a page out of view are handed
// the page they are on, and are laid out once it comes into view.
TEST_F(ViewportCullingTest, BlocksOfACulledPageFollowItsChildList) {
  ASSERT_FALSE(culling().isVisible(toEntity(far)));
  const Block g = qor().create("graphic").value();
  ASSERT_TRUE(qor().setWidth(g, 50.0f).hasValue());
  ASSERT_TRUE(qor().setHeight(g, 40.0f).hasValue());
  const auto pageOf = [&] {
    api->update();
    api->update();
    return toBlock(reg().get<designblocks::PageRef>(toEntity(g)).value);
  };
  ASSERT_TRUE(qor().appendChild(far, g).hasValue());
  EXPECT_EQ(pageOf(), far);
  ASSERT_TRUE(qor().appendChild(page, g).hasValue());
  EXPECT_EQ(pageOf(), page);
  ASSERT_TRUE(qor().appendChild(far, g).hasValue());
  EXPECT_EQ(pageOf(), far);
  // Changed while its page is out of view, laid out once it is back.
  ASSERT_TRUE(qor().setWidth(g, 70.0f).hasValue());
  api->update();
  ASSERT_FALSE(culling().isVisible(toEntity(far)));
  ASSERT_TRUE(qor().setPositionX(far, 900.0f).hasValue());
  api->update();
  api->update();
  ASSERT_TRUE(culling().isVisible(toEntity(far)));
  EXPECT_FLOAT_EQ(reg().get<designblocks::DesignBlockFrame>(toEntity(g)).dimensions.x, 70.0f);
}

TEST(ViewportCullingMargin, GrowsWithTheZoomUpToOneView) {
  EXPECT_FLOAT_EQ(viewport::cullingMarginFactor(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(viewport::cullingMarginFactor(2.0f), 1.0f);
  EXPECT_FLOAT_EQ(viewport::cullingMarginFactor(0.25f), 0.65f);
  EXPECT_FLOAT_EQ(viewport::cullingMarginFactor(0.0f), 0.3f);
  EXPECT_FLOAT_EQ(viewport::cullingMarginFactor(-1.0f), 0.3f);
}

}  // namespace
}  // namespace qor::testing
