// An undo reloads the scene from its snapshot: the blocks come back under
// their ids, and their laid-out frames must come back in the same update,
// also where the layout itself has nothing new to compute.
#include <gtest/gtest.h>

#include <tuple>

#include "api/tests/api_test_support.h"
#include "engine/history/deferred_snapshots.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"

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

// The frame around a selection of more than one block comes back with the
// step in the same update, whether the step was kept or written down.
TEST_F(HistoryUndoFramesTest, TheMultiSelectionFrameIsThereRightAfterUndoAndRedo) {
  for (const bool written : {false, true}) {
    SCOPED_TRACE(written ? "written" : "kept");
    const Block page = createSceneWithPage().second;
    ASSERT_TRUE(qor().setWidth(page, 400.0f).hasValue());
    ASSERT_TRUE(qor().setHeight(page, 300.0f).hasValue());
    const Block a = createBlockIn("//velmar.qor/graphic", page);
    const Block b = createBlockIn("//velmar.qor/graphic", page);
    for (const auto& [block, x, y, side] : {std::tuple{a, 10.0f, 10.0f, 50.0f}, std::tuple{b, 100.0f, 20.0f, 40.0f}}) {
      ASSERT_TRUE(qor().setPositionX(block, x).hasValue());
      ASSERT_TRUE(qor().setPositionY(block, y).hasValue());
      ASSERT_TRUE(qor().setWidth(block, side).hasValue());
      ASSERT_TRUE(qor().setHeight(block, side).hasValue());
    }
    ASSERT_TRUE(qor().select(a).hasValue());
    ASSERT_TRUE(qor().setSelected(b, true).hasValue());
    qor().update();
    ASSERT_TRUE(qor().addUndoStep().hasValue());
    qor().update();
    ASSERT_TRUE(qor().setPositionX(a, 200.0f).hasValue());
    qor().update();
    ASSERT_TRUE(qor().addUndoStep().hasValue());
    qor().update();
    // Every step's document written down: the steps load their documents.
    if (written) editor::keepDeferredSnapshotsInBudget(services(), editor::DeferredSnapshotBudget{0, 0, 0});
    if (written) {
      EXPECT_EQ(scene().registry.keptStates(), 0u);
    } else {
      EXPECT_GT(scene().registry.keptStates(), 0u);
    }
    struct Step {
      bool undo;
      float left;
      float right;
    };
    for (const Step step : {Step{true, 10.0f, 140.0f}, Step{false, 100.0f, 250.0f}}) {
      SCOPED_TRACE(step.undo ? "undo" : "redo");
      ASSERT_TRUE((step.undo ? qor().undo() : qor().redo()).hasValue());
      qor().update();
      auto& reg = scene().registry;
      ASSERT_EQ(reg.storage<selection::MultiSelection>().size(), 1u);
      const ecs::Entity multi = reg.storage<selection::MultiSelection>().at(0);
      EXPECT_EQ(reg.get<selection::MultiSelection>(multi).blocks.size(), 2u);
      const auto* world = reg.tryGet<scene::LocalToWorld>(multi);
      const auto* frame = reg.tryGet<designblocks::DesignBlockFrame>(multi);
      ASSERT_NE(world, nullptr);
      ASSERT_NE(frame, nullptr);
      const glm::vec4 origin = world->value * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
      EXPECT_NEAR(origin.x, step.left, 1e-3f);
      EXPECT_NEAR(origin.y, 10.0f, 1e-3f);
      EXPECT_NEAR(frame->dimensions.x, step.right - step.left, 1e-3f);
      EXPECT_NEAR(frame->dimensions.y, 50.0f, 1e-3f);
    }
  }
}

}  // namespace
}  // namespace qor::testing
