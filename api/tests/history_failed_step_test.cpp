// An undo or redo whose step's document does not load answers with an
// error, leaves the scene as it was and drops the step, so that the history
// stays consistent and a loop of undos while one is possible ends.
#include <gtest/gtest.h>

#include "api/tests/api_test_support.h"
#include "engine/history/deferred_snapshots.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {
namespace {

class HistoryFailedStepTest : public FacadeTest {
 protected:
  Block block = 0;

  void SetUp() override {
    FacadeTest::SetUp();
    const Block page = createSceneWithPage().second;
    block = createBlockIn("//velmar.qor/graphic", page);
  }

  // One step with the block at `x`; with `broken`, the step's document
  // holds a camera zoom of 0, which its reader refuses (no setter takes it).
  void step(float x, bool broken = false) {
    ASSERT_TRUE(qor().setPositionX(block, x).hasValue());
    setZoom(broken ? 0.0f : 1.0f);
    qor().update();
    ASSERT_TRUE(qor().addUndoStep().hasValue());
    qor().update();
    setZoom(1.0f);
  }

  void setZoom(float zoom) {
    const ecs::Entity camera = scene::findCameraOfScene(scene(), scene::findRootScene(scene()));
    scene().registry.patch<designblocks::Camera>(camera, [zoom](designblocks::Camera& c) { c.zoomLevel = zoom; });
  }

  // Every step's document written down, as the oldest steps are.
  void writeAllSteps() {
    editor::keepDeferredSnapshotsInBudget(services(), editor::DeferredSnapshotBudget{0, 0, 0});
  }

  float x() { return qor().getPositionX(block).value(); }
};

TEST_F(HistoryFailedStepTest, AnUndoThatCannotRestoreItsStepFailsAndDropsTheStep) {
  step(0.0f);
  step(10.0f, true);
  step(20.0f);
  writeAllSteps();

  const auto failed = qor().undo();
  ASSERT_FALSE(failed.hasValue());
  EXPECT_EQ(failed.error().id(), "EDITOR.HISTORY_STEP_NOT_RESTORED");
  EXPECT_NE(failed.error().getMessage().find("member (zoomLevel) is out of range"), std::string::npos)
      << failed.error().getMessage();
  EXPECT_TRUE(qor().isValid(block));
  EXPECT_FLOAT_EQ(x(), 20.0f);
  EXPECT_FALSE(qor().canRedo().value());

  // The step before the dropped one is the next step back.
  ASSERT_TRUE(qor().canUndo().value());
  ASSERT_TRUE(qor().undo().hasValue());
  EXPECT_FLOAT_EQ(x(), 0.0f);
  ASSERT_TRUE(qor().redo().hasValue());
  EXPECT_FLOAT_EQ(x(), 20.0f);
}

TEST_F(HistoryFailedStepTest, ARedoThatCannotRestoreItsStepFailsAndDropsTheStep) {
  step(0.0f);
  step(10.0f, true);
  writeAllSteps();
  ASSERT_TRUE(qor().undo().hasValue());
  EXPECT_FLOAT_EQ(x(), 0.0f);

  const auto failed = qor().redo();
  ASSERT_FALSE(failed.hasValue());
  EXPECT_EQ(failed.error().id(), "EDITOR.HISTORY_STEP_NOT_RESTORED");
  EXPECT_FLOAT_EQ(x(), 0.0f);
  EXPECT_FALSE(qor().canRedo().value());
}

TEST_F(HistoryFailedStepTest, UndoingWhileAStepBackIsThereEnds) {
  step(0.0f);
  for (int i = 1; i <= 4; ++i) step(10.0f * static_cast<float>(i), i % 2 == 1);
  writeAllSteps();
  int undos = 0;
  int failures = 0;
  while (qor().canUndo().value() && undos < 10) {
    ++undos;
    if (!qor().undo().hasValue()) ++failures;
  }
  // Two steps that fail and three that do, the last back to the scene as it
  // was made, before the block.
  EXPECT_EQ(undos, 5);
  EXPECT_EQ(failures, 2);
  EXPECT_FALSE(qor().isValid(block));
}

}  // namespace
}  // namespace qor::testing
