// Touch input: the increments folded from the host's two-finger events, the
// single-finger camera pan and the undo step named when interactions end.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/commands/command.h"
#include "engine/editor/touch/single_finger_touch.h"
#include "engine/editor/touch/touch_event_processor.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/result/error_id.h"

namespace qor::editor {
namespace {

using events::GestureState;
using Points = std::vector<types::Point2>;

// Keeps the entity service that the events of a test go through. Each pass builds a new processor,
// so what one pass must remember for the next, such as the last spread or the active flag, has to
// live in the registry, where input() reads it.
struct Touch {
  entities::MainEntitiesService main;
  inputs::InputState& input() { return getSingletonComponent<inputs::InputState>(main.registry); }
  template <typename E>
  ecs::Entity commit(E event) {
    const ecs::Entity e = main.registry.create();
    main.registry.emplace<E>(e, std::move(event));
    main.registry.emplace<commands::CommittedTag>(e);
    return e;
  }
  // The last value is zero in every pinch, so the expected deltas come from the finger positions
  // alone.
  events::TouchPinchEvent pinch(GestureState s, Points points) { return {0.0, s, std::move(points), 0.0f}; }
  // All fingers share one point, so the turn comes from the angle alone and the number of fingers
  // matters only for the limit of two.
  events::TouchRotateEvent rotate(GestureState s, float angle, std::size_t fingers = 2) {
    return {0.0, s, Points(fingers, types::Point2{1, 1}), angle};
  }
  // The increments start empty on each call, so a test sees what this pass added and no sum over
  // earlier passes.
  TouchIncrements pass(bool pinches, bool rotations) {
    TouchIncrements out;
    TouchEventProcessor processor(main);
    if (pinches) processor.processTouchPinchEvents(out);
    if (rotations) processor.processTouchRotateEvents(out);
    return out;
  }
};

TEST(TouchEventProcessor, ThePinchHandsOutTheSpreadChangeOfTheEventFoldedLast) {
  Touch t;
  t.commit(t.pinch(GestureState::Began, {{100, 100}, {200, 100}}));
  EXPECT_EQ(t.pass(true, false).pinchDelta, glm::vec2(0.0f));
  // Of two events in one pass the most recently added is folded first.
  t.commit(t.pinch(GestureState::Changed, {{60, 100}, {240, 100}}));
  // This event is folded first and the wider one above last, so the pass ends at a spread of 180:
  // 180 - 100 = 80. The other order would end at 140 and hand out 40.
  t.commit(t.pinch(GestureState::Changed, {{80, 100}, {220, 100}}));
  const TouchIncrements step = t.pass(true, false);
  EXPECT_EQ(step.pinchDelta, glm::vec2(80.0f, 0.0f));
  EXPECT_EQ(step.pinchCentroid, glm::vec2(150.0f, 100.0f));
  // The ending event still counts: its spread of 160 against the 180 kept from the pass before
  // gives -20, in the same pass that reports the end.
  t.commit(t.pinch(GestureState::Ended, {{70, 100}, {230, 100}}));
  const TouchIncrements last = t.pass(true, false);
  EXPECT_EQ(last.pinchDelta, glm::vec2(-20.0f, 0.0f));
  EXPECT_TRUE(last.pinchEnded);
  EXPECT_FALSE(t.input().touchGestures.pinch.active);
}

TEST(TouchEventProcessor, RotationsCountFromTheirStartAndAThirdFingerFails) {
  Touch t;
  t.commit(t.rotate(GestureState::Began, 0.1f));
  t.pass(false, true);
  t.commit(t.rotate(GestureState::Changed, 0.3f));
  EXPECT_NEAR(t.pass(false, true).rotateDelta, 0.2f, 1e-6f);
  // The increment is the step since the last pass, 0.25 - 0.3, and not the 0.15 turned since the
  // start.
  t.commit(t.rotate(GestureState::Changed, 0.25f));
  EXPECT_NEAR(t.pass(false, true).rotateDelta, -0.05f, 1e-6f);
  // The third finger ends the running rotation and leaves an error on the event's entity. The
  // committed tag goes, but the entity stays, so its result can still be read.
  const ecs::Entity crowded = t.commit(t.rotate(GestureState::Changed, 0.5f, 3));
  const TouchIncrements out = t.pass(false, true);
  EXPECT_TRUE(out.rotateEnded);
  EXPECT_FALSE(t.input().touchGestures.rotate.active);
  const auto& result = t.main.registry.get<commands::CommandResult>(crowded).result;
  ASSERT_FALSE(result.hasValue());
  EXPECT_TRUE(result.error().contains(ErrorId::EDITOR_TOUCH_ROTATE_TOO_MANY_POINTS));
  EXPECT_FALSE(t.main.registry.allOf<commands::CommittedTag>(crowded));
  // A rotation does not begin with three fingers either.
  t.commit(t.rotate(GestureState::Began, 0.0f, 3));
  // The end is reported although no rotation was active at this point.
  EXPECT_TRUE(t.pass(false, true).rotateEnded);
  EXPECT_FALSE(t.input().touchGestures.rotate.active);
}

// A finger pressed at 0 ms and moved 10 units every 50 ms: the pan starts
// at 150 ms (30 units) and moves the camera by all of it at once, then by
// every further step; at zoom 2 by half of what the finger moved.
TEST(SingleFingerTouch, ASlowDragPansTheCameraOnceLongEnough) {
  entities::SceneEntitiesService scene;
  auto& reg = scene.registry;
  const ecs::Entity root = reg.create();
  reg.emplace<scene::SceneTag>(root);
  reg.emplace<scene::RootSceneTag>(root);
  const ecs::Entity camera = reg.create();
  reg.emplace<scene::SceneRef>(camera, scene::SceneRef{root});
  designblocks::Camera props;
  props.zoomLevel = 2.0f;
  reg.emplace<designblocks::Camera>(camera, props);
  reg.emplace<layout::Position>(camera, layout::Position(0, 0));
  inputs::InputState input;
  // Adds one sample to the history, then runs the tracker, as the pan is judged from the samples
  // gathered so far. The returned value is the camera's left edge after that sample.
  const auto entry = [&](float x, double ms, bool down, bool touch = true) {
    inputs::InputHistoryEntry e;
    e.position = {x, 0};
    e.buttonStates[0] = down ? inputs::ButtonState::Down : inputs::ButtonState::Up;
    e.isTouch = touch;
    e.timestamp = ms;
    input.history.push_back(e);
    trackSinglePointPan(input, scene);
    return reg.get<layout::Position>(camera).left.value;
  };
  // A released sample comes first, so the next one, at the same place and time, is a change from
  // up to down.
  entry(0, 0, false);
  entry(0, 0, true);
  EXPECT_EQ(entry(10, 50, true), 0.0f);
  EXPECT_EQ(entry(20, 100, true), 0.0f);
  // 30 units at zoom 2 are 15, and the sign is negative because the camera moves against the
  // finger. The next 10 units add another -5.
  EXPECT_EQ(entry(30, 150, true), -15.0f);
  EXPECT_EQ(entry(40, 200, true), -20.0f);
  EXPECT_TRUE(input.touchGestures.singlePointPan.active);
  entry(40, 210, true, false);  // mouse input ends it
  EXPECT_FALSE(input.touchGestures.singlePointPan.active);
  EXPECT_EQ(input.touchGestures.singlePointPan.state, GestureState::Ended);
}

// The undo step is named after the most telling edit: a scale (transform
// and position tags) over a rotation (transform tag) over a move over a crop.
TEST(EndActiveInteractions, NamesTheStepAfterWhatWasEdited) {
  // Which tags a case sets and the step name it expects. A null name means that nothing was
  // edited, so neither a name nor a snapshot request may appear on the scene.
  struct Case {
    bool transform, position, crop;
    const char* name;
  };
  const Case cases[] = {
      {true, true, true, "action.block.scale"},
      {true, false, false, "action.block.rotate"},
      {false, true, true, "action.block.move"},
      {false, false, true, "action.block.crop"},
      {false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    // A new scene for each case keeps tags and step names of one case out of the next.
    entities::SceneEntitiesService scene;
    auto& reg = scene.registry;
    const ecs::Entity root = reg.create();
    reg.emplace<scene::SceneTag>(root);
    const ecs::Entity block = reg.create();
    reg.emplace<scene::SceneRef>(block, scene::SceneRef{root});
    const ecs::Entity other = reg.create();
    reg.emplace<scene::SceneRef>(other, scene::SceneRef{root});
    if (c.transform) reg.emplace<TransformIsBeingEditedTag>(block);
    if (c.position) reg.emplace<PositionIsBeingEditedTag>(block);
    // The comma keeps both calls under the one condition. The crop sits on a second block, so the
    // order of names is checked across the blocks of a scene and not just within one.
    if (c.crop) reg.emplace<CropIsBeingEditedTag>(other), reg.emplace<CropEditTag>(other);
    // The handle is dragged in every case, also the one without edits: its drag has to end whether
    // or not a step is named.
    const ecs::Entity handle = reg.create();
    reg.emplace<DragState>(handle, DragState::Dragging);
    inputs::InputState input;
    endActiveInteractions(input, scene);
    EXPECT_EQ(reg.get<DragState>(handle), DragState::Ended);
    // The extra parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    EXPECT_FALSE((reg.anyOf<TransformIsBeingEditedTag, PositionIsBeingEditedTag>(block)));
    EXPECT_FALSE((reg.anyOf<CropIsBeingEditedTag, CropEditTag>(other)));
    const auto* name = reg.tryGet<HistoryEditName>(root);
    if (c.name != nullptr) {
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(name->value, c.name);
      EXPECT_TRUE(reg.allOf<NeedsHistorySnapshotTag>(root));
    } else {
      EXPECT_EQ(name, nullptr);
      EXPECT_FALSE(reg.allOf<NeedsHistorySnapshotTag>(root));
    }
  }
}

}  // namespace
}  // namespace qor::editor
