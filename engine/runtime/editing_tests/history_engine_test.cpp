// The editing history in a running engine: snapshots taken by the snapshot
// system, undo and redo through their command systems, and what survives a
// restoration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/commands/command.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/history/create_snapshot_command.h"
#include "engine/history/history_buffers.h"
#include "engine/history/undo_steps.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/editor/notification_event.h"
#include "engine/model/layout/layout_components.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/scene_actions.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {
namespace {

namespace db = designblocks;
using ecs::Entity;

// Each test starts from a scene with one page and one graphic, and with a history of one snapshot
// at index 0. Recording, undo and redo are only requested by the calls the tests make; the
// following engine update carries them out, so expectations on the history or the scene come after
// an update.
class HistoryEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db::SceneProps props;
    props.dpi = 300.0f;
    scene = *scene::SceneActions::createScene(h.services(), props, false, 16.0f);
    page = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/page");
    scene::SceneActions::addPageToScene(h.scene(), scene, page);
    block = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/graphic");
    ASSERT_TRUE(db::DesignBlockActions::addToParent(h.scene(), block, page).hasValue());
    // This update stores the first snapshot, and it runs after the block is attached so that the
    // block is part of index 0. Undoing back to the start therefore still finds the block, at x 0.
    h.engine().update();
    // Connected after the first update, so `sent` holds only what the test itself causes.
    notifications = h.services().get<events::EventDispatcherService>().addImmediateListener<
        notifications::NotificationEvent>([this](const notifications::NotificationEvent& e) { sent.push_back(e.id); });
  }

  // Looks the active buffer up on each call, so a test reads the state after the latest update
  // instead of holding a reference across it.
  const editor::HistoryBuffer& history() {
    return h.main().registry.get<editor::HistoryBuffer>(editor::getActiveHistoryBuffer(h.main()));
  }
  float x(Entity e) { return h.scene().registry.get<layout::Position>(e).left.value; }
  // Moves the block, requests a step and lets the update store it, which raises the index by one.
  // A failed assertion here returns from this helper only, not from the calling test.
  void step(float value) {
    layout::setPositionX(h.scene(), block, value);
    ASSERT_TRUE(editor::addUndoStep(h.services()).hasValue());
    h.engine().update();
  }

  // Declared first and so destroyed last, after the connection made on its services.
  EngineHarness h;
  Entity scene = ecs::nullEntity;
  Entity page = ecs::nullEntity;
  Entity block = ecs::nullEntity;
  entities::ConnectionDisposable notifications;
  std::vector<std::string> sent;
};

TEST_F(HistoryEngineTest, UndoAndRedoMoveBetweenStepsAndKeepTheBlockIds) {
  ASSERT_EQ(history().currentIndex, 0);  // the new scene
  step(10.0f);
  step(20.0f);
  ASSERT_EQ(history().currentIndex, 2);
  EXPECT_FALSE(editor::canRedo(h.services()));

  editor::requestUndo(h.services());
  h.engine().update();
  EXPECT_EQ(history().currentIndex, 1);
  // The restoration brings the block back under the same entity id, so ids a caller holds stay
  // usable across undo and redo.
  ASSERT_TRUE(h.scene().registry.valid(block));
  EXPECT_FLOAT_EQ(x(block), 10.0f);
  EXPECT_TRUE(editor::canRedo(h.services()));

  editor::requestRedo(h.services());
  h.engine().update();
  EXPECT_EQ(history().currentIndex, 2);
  EXPECT_FLOAT_EQ(x(block), 20.0f);
  EXPECT_EQ(sent, (std::vector<std::string>{"undo.", "redo."}));
}

TEST_F(HistoryEngineTest, TwoRequestsOfOnePassStoreOneSnapshot) {
  layout::setPositionX(h.scene(), block, 5.0f);
  ASSERT_TRUE(editor::addUndoStep(h.services()).hasValue());
  ASSERT_TRUE(editor::addUndoStep(h.services()).hasValue());
  h.engine().update();
  // The snapshot from the setup plus one for both requests; one per request would give 3.
  EXPECT_EQ(history().snapshots.size(), 2u);
}

TEST_F(HistoryEngineTest, TheSnapshotCommandNamesTheStepAndCanIncludeTheCamera) {
  for (const bool camera : {true, false}) {
    // Starts as an error, so the check below also fails if the command never calls back.
    Result<ecs::MetaAny> answer = Error(ErrorId::EDITOR_COMMAND_UNIMPLEMENTED);
    editor::createHistorySnapshotCommand(h.services(),
                                         commands::Arguments{ecs::MetaAny(std::string("action.block.move")),
                                                             ecs::MetaAny(camera)},
                                         [&](const Result<ecs::MetaAny>& r) { answer = r; });
    EXPECT_TRUE(answer.hasValue());
    // The command answers before this update, but the snapshot it asked for is in the buffer only
    // afterwards.
    h.engine().update();
    const auto& last = history().snapshots.back();
    EXPECT_EQ(last.editName, "action.block.move");
    EXPECT_EQ(last.includesCameraState, camera);
  }
}

TEST_F(HistoryEngineTest, UndoWithoutTheCameraKeepsTheCameraAsItIs) {
  step(10.0f);
  const Entity camera = scene::findRootSceneCamera(h.scene());
  ASSERT_NE(camera, ecs::nullEntity);
  // Changed after the last snapshot, so 3.5 can survive the undo only if the live camera state is
  // carried over.
  h.scene().registry.patch<db::Camera>(camera, [](db::Camera& c) { c.zoomLevel = 3.5f; });

  editor::requestUndo(h.services());
  h.engine().update();
  ASSERT_EQ(history().currentIndex, 0);
  // Looked up again, since the test does not rely on the camera keeping its entity id. It must
  // also hang under the restored root scene.
  const Entity after = scene::findRootSceneCamera(h.scene());
  ASSERT_NE(after, ecs::nullEntity);
  EXPECT_FLOAT_EQ(h.scene().registry.get<db::Camera>(after).zoomLevel, 3.5f);
  EXPECT_EQ(h.scene().registry.get<scene::Parent>(after).value, scene::findRootScene(h.scene()));
}

// The step that cannot come back leaves the buffer: the index stays on the
// snapshot the scene shows, so that there is no step back to try again.
TEST_F(HistoryEngineTest, AStepWhoseDocumentDoesNotLoadIsDroppedAndSendsNothing) {
  step(10.0f);
  const Entity buffer = editor::getActiveHistoryBuffer(h.main());
  h.main().registry.patch<editor::HistoryBuffer>(buffer, [](editor::HistoryBuffer& b) {
    // Index 0 is the snapshot the undo from index 1 has to load, and these bytes are not a
    // readable document.
    b.snapshots[0].sceneData = {'{', 'n', 'o'};
  });
  editor::requestUndo(h.services());
  h.engine().update();
  // Dropping snapshot 0 of two moves the remaining one from index 1 to 0, and that one holds x 10,
  // which the scene still shows.
  EXPECT_EQ(history().currentIndex, 0);
  EXPECT_EQ(history().snapshots.size(), 1u);
  EXPECT_FALSE(editor::canUndo(h.services()));
  EXPECT_TRUE(sent.empty());
  ASSERT_TRUE(h.scene().registry.valid(block));
  EXPECT_FLOAT_EQ(x(block), 10.0f);
}

TEST_F(HistoryEngineTest, ASceneThatCannotBeWrittenRecordsNoStep) {
  h.scene().registry.patch<db::DesignBlockType>(block, [](db::DesignBlockType& t) { t.key = "//velmar.qor/none"; });
  // The request succeeds even so: the scene is written during the update, and a failure there
  // shows only as a history that did not grow.
  ASSERT_TRUE(editor::addUndoStep(h.services()).hasValue());
  h.engine().update();
  EXPECT_EQ(history().snapshots.size(), 1u);
  EXPECT_EQ(history().currentIndex, 0);
}

TEST_F(HistoryEngineTest, ActivatingABufferRestoresItsCurrentSnapshot) {
  step(10.0f);
  layout::setPositionX(h.scene(), block, 99.0f);  // not recorded
  // The buffer is already the active one, yet activating it still restores index 1 and discards
  // the unrecorded 99.
  editor::activateHistoryBuffer(h.services(), editor::getActiveHistoryBuffer(h.main()));
  h.engine().update();
  EXPECT_FLOAT_EQ(x(block), 10.0f);
  EXPECT_EQ(history().currentIndex, 1);
}

TEST_F(HistoryEngineTest, RemovingAStepLeavesTheSceneAndStepsTheIndexBack) {
  // The first snapshot is not a step that can be removed.
  EXPECT_FALSE(editor::removeUndoStep(h.services()).hasValue());  // index 0
  step(10.0f);
  step(20.0f);
  // The snapshots hold x 0, 10 and 20 with the index at 2. Removal moves the index to 1 without
  // loading anything, so the block stays at 20.
  ASSERT_TRUE(editor::removeUndoStep(h.services()).hasValue());
  EXPECT_EQ(history().currentIndex, 1);
  EXPECT_FLOAT_EQ(x(block), 20.0f);
  editor::requestUndo(h.services());
  h.engine().update();
  // The undo goes from index 1 to 0, which gives 0 and not 10.
  EXPECT_FLOAT_EQ(x(block), 0.0f);
}

}  // namespace
}  // namespace qor::testing
