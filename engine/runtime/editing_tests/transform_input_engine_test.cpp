// Transform input in a running engine: two-finger gestures (a pinch scales
// the selected block or zooms the camera, a pan moves the block, each
// gesture ending in one undo step named after what it did) and a resize
// handle that crops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands/command_queue.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/editor/transform/transform_drag.h"
#include "engine/entities/singleton_component.h"
#include "engine/history/history_buffers.h"
#include "engine/history/undo_steps.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/operations/block_selection.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/scene_actions.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {
namespace {

namespace db = designblocks;
using ecs::Entity;
using events::GestureState;
using settings::PinchGestureAction;
using Points = std::vector<types::Point2>;

class TransformInputEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db::SceneProps props;
    scene = *scene::SceneActions::createScene(h.services(), props, false, 16.0f);
    const Entity page = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/page");
    scene::SceneActions::addPageToScene(h.scene(), scene, page);
    layout::setWidth(h.scene(), page, 800.0f);
    layout::setHeight(h.scene(), page, 600.0f);
    block = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/graphic");
    ASSERT_TRUE(db::DesignBlockActions::addToParent(h.scene(), block, page).hasValue());
    layout::setPositionX(h.scene(), block, 200.0f);
    layout::setPositionY(h.scene(), block, 200.0f);
    layout::setWidth(h.scene(), block, 100.0f);
    layout::setHeight(h.scene(), block, 100.0f);
    ASSERT_TRUE(operations::select(h.services(), block).hasValue());
    h.engine().update();
    ASSERT_TRUE(editor::addUndoStep(h.services()).hasValue());
    h.engine().update();
    setUpStep = history().currentIndex;
  }
  ecs::Registry& reg() { return h.scene().registry; }
  template <typename E>
  void send(E event) {
    h.services().get<commands::CommandQueue>().submit(event, h.main());
    h.engine().update();
  }
  void pinch(GestureState s, float half) { send(events::TouchPinchEvent{0.0, s, Points{{400 - half, 300}, {400 + half, 300}}, 0.0f}); }
  void pan(GestureState s, float x) { send(events::TouchPanEvent{0.0, s, Points{{x, 300}, {x, 320}}, {}}); }
  glm::vec3 frame() { return reg().get<db::DesignBlockFrame>(block).dimensions; }
  float x() { return reg().get<layout::Position>(block).left.value; }
  float zoom() { return reg().get<db::Camera>(scene::findRootSceneCamera(h.scene())).zoomLevel; }
  const editor::HistoryBuffer& history() {
    return h.main().registry.get<editor::HistoryBuffer>(editor::getActiveHistoryBuffer(h.main()));
  }
  // The undo step the scene is marked for; the next input stores it.
  std::string pendingStep() {
    const auto* name = reg().tryGet<editor::HistoryEditName>(scene);
    return reg().allOf<editor::NeedsHistorySnapshotTag>(scene) && name != nullptr ? name->value : "";
  }
  // The name of the undo step recorded since the set-up ("" for none).
  std::string recordedStep() {
    return history().currentIndex > setUpStep ? history().snapshots.at(history().currentIndex).editName : "";
  }

  EngineHarness h;
  Entity scene = ecs::nullEntity;
  Entity block = ecs::nullEntity;
  std::int32_t setUpStep = 0;
};

TEST_F(TransformInputEngineTest, APinchScalesTheSelectedBlockAboutItsCentreInOneStep) {
  const float before = zoom();
  pinch(GestureState::Began, 50);
  pinch(GestureState::Changed, 60);
  pinch(GestureState::Changed, 75);
  pinch(GestureState::Ended, 75);
  EXPECT_NEAR(frame().x, 150.0f, 1e-3f);
  EXPECT_NEAR(x(), 175.0f, 1e-3f);  // the centre stays at 250
  EXPECT_EQ(zoom(), before);
  EXPECT_EQ(recordedStep(), "action.block.scale");
}

TEST_F(TransformInputEngineTest, APanMovesTheBlockByTheScreenDistanceOverTheZoom) {
  pan(GestureState::Began, 400);
  pan(GestureState::Changed, 430);
  pan(GestureState::Ended, 430);
  EXPECT_NEAR(x(), 200.0f + 30.0f / zoom(), 1e-3f);
  EXPECT_EQ(recordedStep(), "action.block.move");
}

// A rotation turns the block by the change of the fingers' angle; with the
// rotate action None it does nothing.
TEST_F(TransformInputEngineTest, ARotationTurnsTheBlockUnlessSwitchedOff) {
  for (const auto action : {settings::RotateGestureAction::None, settings::RotateGestureAction::Rotate}) {
    getSingletonComponent<settings::QORSettings>(h.main().registry).touch.rotateAction = action;
    for (const auto& [state, angle] : {std::pair{GestureState::Began, 0.1f}, std::pair{GestureState::Changed, 0.4f},
                                      std::pair{GestureState::Ended, 0.4f}}) {
      send(events::TouchRotateEvent{0.0, state, Points{{350, 300}, {450, 300}}, angle});
    }
    const auto* rotation = reg().tryGet<scene::EulerRotation>(block);
    const bool turns = action == settings::RotateGestureAction::Rotate;
    EXPECT_NEAR(rotation != nullptr ? rotation->value.z : 0.0f, turns ? 0.3f : 0.0f, 1e-5f);
    EXPECT_EQ(recordedStep(), turns ? "action.block.rotate" : "");
  }
}

// A host that sends the two-finger gestures alone, without pointer input,
// gets one undo step per gesture: undoing it takes back the gesture and
// nothing before it, redoing it brings the gesture back.
TEST_F(TransformInputEngineTest, AGestureWithoutPointerInputIsItsOwnUndoStep) {
  auto rotate = [this](GestureState s, float angle) {
    send(events::TouchRotateEvent{0.0, s, Points{{350, 300}, {450, 300}}, angle});
  };
  auto rotation = [this] {
    const auto* euler = reg().tryGet<scene::EulerRotation>(block);
    return euler != nullptr ? euler->value.z : 0.0f;
  };
  struct Case {
    const char* step;
    std::function<void()> gesture;
  };
  const Case cases[] = {
      {"action.block.scale",
       [&] {
         pinch(GestureState::Began, 50);
         pinch(GestureState::Changed, 60);
         pinch(GestureState::Changed, 75);
         pinch(GestureState::Ended, 75);
       }},
      {"action.block.rotate",
       [&] {
         rotate(GestureState::Began, 0.1f);
         rotate(GestureState::Changed, 0.2f);
         rotate(GestureState::Changed, 0.4f);
         rotate(GestureState::Ended, 0.4f);
       }},
  };
  float moved = 200.0f;
  for (const Case& c : cases) {
    // An edit of its own step before the gesture.
    moved += 50.0f;
    layout::setPositionX(h.scene(), block, moved);
    ASSERT_TRUE(editor::addUndoStep(h.services()).hasValue());
    h.engine().update();
    const std::int32_t before = history().currentIndex;
    const glm::vec3 size = frame();
    const float turned = rotation();
    c.gesture();
    ASSERT_EQ(history().currentIndex, before + 1) << c.step;
    EXPECT_EQ(history().snapshots.back().editName, c.step);
    const glm::vec3 sizeAfter = frame();
    const float turnedAfter = rotation();
    const float xAfter = x();
    EXPECT_TRUE(sizeAfter != size || turnedAfter != turned) << c.step;

    editor::requestUndo(h.services());
    h.engine().update();
    EXPECT_EQ(history().currentIndex, before) << c.step;
    EXPECT_NEAR(frame().x, size.x, 1e-3f) << c.step;
    EXPECT_NEAR(rotation(), turned, 1e-5f) << c.step;
    EXPECT_NEAR(x(), moved, 1e-3f) << c.step;  // the edit before the gesture stays
    editor::requestRedo(h.services());
    h.engine().update();
    EXPECT_NEAR(frame().x, sizeAfter.x, 1e-3f) << c.step;
    EXPECT_NEAR(rotation(), turnedAfter, 1e-5f) << c.step;
    EXPECT_NEAR(x(), xAfter, 1e-3f) << c.step;
  }
}

// With the pinch action Zoom the camera zooms; a locked block is never
// scaled.
TEST_F(TransformInputEngineTest, APinchZoomsTheCameraWhenSetToAndLeavesALockedBlock) {
  struct Case {
    PinchGestureAction action;
    bool locked;
    float zoomFactor;
  };
  for (const Case c : {Case{PinchGestureAction::Zoom, false, 1.5f}, Case{PinchGestureAction::Scale, true, 1.0f}}) {
    getSingletonComponent<settings::QORSettings>(h.main().registry).touch.pinchAction = c.action;
    if (c.locked) reg().emplace<db::TransformLockedTag>(block);
    const float before = zoom();
    pinch(GestureState::Began, 50);
    pinch(GestureState::Changed, 75);
    pinch(GestureState::Ended, 75);
    EXPECT_NEAR(frame().x, 100.0f, 1e-3f) << c.locked;
    EXPECT_NEAR(zoom(), before * c.zoomFactor, 1e-4f) << c.locked;
  }
}

// A resize handle that crops widens a croppable block's frame from the
// state taken at the drag's start and ends in the crop's undo step; a block
// that cannot be cropped is left alone.
TEST_F(TransformInputEngineTest, ACroppingResizeHandleResizesOnlyACroppableBlock) {
  for (const bool croppable : {false, true}) {
    if (croppable) reg().emplace<editor::CroppableTag>(block);
    if (!croppable) reg().remove<editor::CroppableTag>(block);
    reg().remove<db::Fill>(block);
    editor::TransformDrag drag;
    drag.handle = {1.0f, 0.5f};
    drag.currentPosition = {20.0f * zoom(), 0.0f};
    drag.worldToScreen = scene::getCameraMatrix(h.scene(), scene, ecs::nullEntity);
    drag.cropResize = true;
    drag.targets = {block};
    for (const std::uint8_t phase : {0, 2}) {
      drag.phase = phase;
      editor::applyTransformDrag(h.services(), drag);
    }
    h.engine().update();
    EXPECT_NEAR(frame().x, croppable ? 120.0f : 100.0f, 1e-3f) << croppable;
    EXPECT_FALSE((reg().anyOf<editor::InitialFrame, editor::InitialLocalToWorld, editor::InitialWorldToScreen>(block)));
    if (croppable) {
      EXPECT_EQ(pendingStep(), "action.image.crop");
    }
  }
}

// A line-like block dragged by an end turns so that the dragged end follows
// the pointer while the other end stays; a flipped one turns the opposite
// way, and a sibling of its type that turns with it takes the same angle.
// The block is 100 x 10; screen space is world space here.
TEST_F(TransformInputEngineTest, ALineLikeBlockDraggedByAnEndTurnsTowardsThePointer) {
  struct Case {
    float handleX;
    float originX;
    bool flipped;
    bool siblingsInStep;
    glm::vec2 pointer;
    float angle;
    glm::vec2 position;
  };
  const float a = std::atan2(60.0f, 80.0f);
  const Case cases[] = {
      // Right end from (300, 205) to (280, 265): the left end stays at (200, 205).
      {1.0f, 200, false, false, {280, 265}, a, {203, 201}},
      // Left end from (200, 205) to (220, 145): the right end stays at (300, 205).
      {0.0f, 200, false, true, {220, 145}, a, {223, 141}},
      // Flipped at origin x = 300: its frame's right end is drawn at (200, 205).
      {1.0f, 300, true, false, {220, 145}, a, {303, 201}},
      // Unflipped at the same origin, the same pointer turns it half a turn further.
      {1.0f, 300, false, false, {220, 145}, a - std::numbers::pi_v<float>, {297, 209}},
  };
  const Entity sibling = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/graphic");
  ASSERT_TRUE(db::DesignBlockActions::addToParent(h.scene(), sibling, reg().get<scene::Parent>(block).value).hasValue());
  for (const Case& c : cases) {
    for (const Entity e : {block, sibling}) {
      reg().emplaceOrReplace<scene::EulerRotation>(e);
      if (c.siblingsInStep) reg().emplaceOrReplace<db::SyncRotationInteractionWithSiblingsTag>(e);
      if (!c.siblingsInStep) reg().remove<db::SyncRotationInteractionWithSiblingsTag>(e);
    }
    reg().emplaceOrReplace<scene::Scale>(block, scene::Scale{{c.flipped ? -1.0f : 1.0f, 1.0f, 1.0f}});
    layout::setPositionX(h.scene(), block, c.originX);
    layout::setPositionY(h.scene(), block, 200.0f);
    layout::setWidth(h.scene(), block, 100.0f);
    layout::setHeight(h.scene(), block, 10.0f);
    h.engine().update();
    editor::TransformDrag drag;
    drag.phase = 1;
    drag.handle = {c.handleX, 0.5f};
    drag.currentPosition = c.pointer;
    drag.rotateWhileResizing = true;
    drag.targets = {block};
    editor::applyTransformDrag(h.services(), drag);
    h.engine().update();
    const std::string at = std::to_string(c.handleX) + (c.flipped ? " flipped" : "");
    EXPECT_NEAR(reg().get<scene::EulerRotation>(block).value.z, c.angle, 1e-5f) << at;
    EXPECT_NEAR(reg().get<scene::EulerRotation>(sibling).value.z, c.siblingsInStep ? c.angle : 0.0f, 1e-5f) << at;
    EXPECT_NEAR(frame().x, 100.0f, 1e-3f) << at;
    EXPECT_NEAR(frame().y, 10.0f, 1e-3f) << at;
    EXPECT_NEAR(x(), c.position.x, 1e-3f) << at;
    EXPECT_NEAR(reg().get<layout::Position>(block).top.value, c.position.y, 1e-3f) << at;
  }
}

// Resizing by a handle's drag, screen space being world space: the anchor
// opposite the handle stays, a block never shrinks below the scale-down
// limit (8) times the pixel ratio, sizes round on request, the end update
// changes nothing, and a sibling that keeps the block's size follows it.
TEST_F(TransformInputEngineTest, AHandleDragResizesAboutTheOppositeAnchorWithinItsLimits) {
  struct Case {
    glm::vec2 handle;
    glm::vec2 pointer;
    bool keepAspect = false;
    bool round = false;
    std::uint8_t phase = 1;
    float pixelRatio = 1.0f;
    bool siblingInStep = false;
    glm::vec2 size;
  };
  const Case cases[] = {
      {.handle = {1, 0.5f}, .pointer = {350, 250}, .size = {150, 100}},
      {.handle = {1, 0.5f}, .pointer = {100, 250}, .size = {8, 100}},
      {.handle = {1, 1}, .pointer = {150, 150}, .keepAspect = true, .size = {8, 8}},
      {.handle = {1, 0.5f}, .pointer = {205, 250}, .pixelRatio = 2.0f, .size = {16, 100}},
      {.handle = {1, 0.5f}, .pointer = {350.4f, 250}, .round = true, .size = {150, 100}},
      {.handle = {1, 0.5f}, .pointer = {350, 250}, .phase = 2, .size = {100, 100}},
      {.handle = {1, 0.5f}, .pointer = {350, 250}, .siblingInStep = true, .size = {150, 100}},
  };
  const Entity sibling = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/graphic");
  ASSERT_TRUE(db::DesignBlockActions::addToParent(h.scene(), sibling, reg().get<scene::Parent>(block).value).hasValue());
  const Entity camera = scene::findRootSceneCamera(h.scene());
  for (const Case& c : cases) {
    reg().patch<db::Camera>(camera, [&](db::Camera& cam) { cam.pixelRatio = c.pixelRatio; });
    for (const Entity e : {block, sibling}) {
      layout::setPositionX(h.scene(), e, e == block ? 200.0f : 0.0f);
      layout::setPositionY(h.scene(), e, e == block ? 200.0f : 0.0f);
      layout::setWidth(h.scene(), e, 100.0f);
      layout::setHeight(h.scene(), e, 100.0f);
      if (c.siblingInStep) reg().emplaceOrReplace<db::SyncSizeInteractionWithSiblingsTag>(e);
      if (!c.siblingInStep) reg().remove<db::SyncSizeInteractionWithSiblingsTag>(e);
    }
    h.engine().update();
    editor::TransformDrag drag;
    drag.phase = c.phase;
    drag.handle = c.handle;
    drag.currentPosition = c.pointer;
    drag.keepAspectRatio = c.keepAspect;
    drag.roundToWholeUnits = c.round;
    drag.targets = {block};
    editor::applyTransformDrag(h.services(), drag);
    h.engine().update();
    const std::string at = std::to_string(c.pointer.x) + "," + std::to_string(c.pointer.y);
    EXPECT_NEAR(frame().x, c.size.x, 1e-3f) << at;
    EXPECT_NEAR(frame().y, c.size.y, 1e-3f) << at;
    const glm::vec3 origin = reg().get<db::DesignBlockFrame>(block).origin;
    EXPECT_NEAR(origin.x, 200.0f, 1e-3f) << at;
    EXPECT_NEAR(origin.y, 200.0f, 1e-3f) << at;
    const auto& follower = reg().get<db::DesignBlockFrame>(sibling);
    EXPECT_EQ(follower.origin.x, c.siblingInStep ? origin.x : 0.0f) << at;
    EXPECT_EQ(follower.dimensions.x, c.siblingInStep ? frame().x : 100.0f) << at;
  }
}

// Which dimensions a resize writes as absolute sizes: the changed ones, but
// an automatic width stays while the height changes too, a changed height
// next to an automatic one takes the unchanged width along, and two
// automatic dimensions that both change stay automatic when asked to.
TEST_F(TransformInputEngineTest, AResizeWritesTheDimensionsItsSizeRuleNames) {
  using layout::LayoutValue;
  struct Case {
    LayoutValue width;
    LayoutValue height;
    glm::vec2 handle;
    glm::vec2 pointer;
    bool keepAutoSizes;
    LayoutValue newWidth;
    LayoutValue newHeight;
  };
  const LayoutValue automatic = LayoutValue::autoValue();
  const LayoutValue share = LayoutValue::percent(0.125f);
  const Case cases[] = {
      {share, automatic, {0.5f, 1}, {250, 350}, false, LayoutValue::designUnits(100), LayoutValue::designUnits(150)},
      {automatic, LayoutValue::designUnits(100), {1, 0.5f}, {350, 250}, false, LayoutValue::designUnits(150),
       LayoutValue::designUnits(100)},
      {automatic, LayoutValue::designUnits(100), {1, 1}, {350, 350}, false, automatic, LayoutValue::designUnits(150)},
      {automatic, automatic, {1, 1}, {350, 350}, true, automatic, automatic},
      {automatic, automatic, {1, 1}, {350, 350}, false, LayoutValue::designUnits(150), LayoutValue::designUnits(150)},
  };
  for (const Case& c : cases) {
    layout::setWidth(h.scene(), block, 100.0f);
    layout::setHeight(h.scene(), block, 100.0f);
    h.engine().update();
    // The frame stays 100 x 100 until the next layout.
    reg().replace<layout::Size>(block, layout::Size(c.width, c.height));
    editor::TransformDrag drag;
    drag.phase = 1;
    drag.handle = c.handle;
    drag.currentPosition = c.pointer;
    drag.keepAutoSizes = c.keepAutoSizes;
    drag.targets = {block};
    editor::applyTransformDrag(h.services(), drag);
    const auto& size = reg().get<layout::Size>(block);
    EXPECT_TRUE(size.width == c.newWidth) << c.pointer.x << "," << c.pointer.y << " " << c.keepAutoSizes;
    EXPECT_TRUE(size.height == c.newHeight) << c.pointer.x << "," << c.pointer.y << " " << c.keepAutoSizes;
  }
}

}  // namespace
}  // namespace qor::testing
