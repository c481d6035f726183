// An undo reloads the scene from its snapshot: the blocks come back under
// their ids, and their laid-out frames must come back in the same update,
// also where the layout itself has nothing new to compute.
#include <gtest/gtest.h>

#include "api/tests/api_test_support.h"
#include "engine/model/designblocks/block_frame.h"

namespace qor::testing {
namespace {

class HistoryUndoFramesTest : public FacadeTest {};

TEST_F(HistoryUndoFramesTest, BlocksHaveTheirFramesRightAfterUndoAndRedo) {
  const Block page = createSceneWithPage().second;
  // Sized as hosts size pages, so that the document keeps the size.
  ASSERT_TRUE(qor().setWidth(page, 400.0f).hasValue());
  ASSERT_TRUE(qor().setHeight(page, 300.0f).hasValue());
  const Block block = createBlockIn("//velmar.qor/graphic", page);
  ASSERT_TRUE(qor().setWidth(block, 100.0f).hasValue());
  ASSERT_TRUE(qor().setHeight(block, 80.0f).hasValue());
  qor().update();
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  ASSERT_TRUE(qor().setWidth(block, 50.0f).hasValue());
  qor().update();
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  struct Case {
    bool undo;
    float blockWidth;
  };
  auto& reg = scene().registry;
  for (const Case c : {Case{true, 100.0f}, Case{false, 50.0f}}) {
    SCOPED_TRACE(c.undo ? "undo" : "redo");
    ASSERT_TRUE((c.undo ? qor().undo() : qor().redo()).hasValue());
    qor().update();
    // The page is as it was before the step: its layout has nothing new.
    const glm::vec2 expected[] = {{400.0f, 300.0f}, {c.blockWidth, 80.0f}};
    const Block blocks[] = {page, block};
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(qor().isValid(blocks[i]));
      const auto* frame = reg.tryGet<designblocks::DesignBlockFrame>(toEntity(blocks[i]));
      ASSERT_NE(frame, nullptr);
      EXPECT_FLOAT_EQ(frame->dimensions.x, expected[i].x);
      EXPECT_FLOAT_EQ(frame->dimensions.y, expected[i].y);
    }
  }
}

}  // namespace
}  // namespace qor::testing
