/*
 * Reads the last two entries of the pointer history as a press, a move or a release, and drives
 * the pan record and the contact record in `input.touchGestures` with them. Both trackers add the
 * newest step to a path length, so running one twice on the same entry counts that step twice.
 * trackSinglePointContact also reads the pan record to choose its mode, so its result depends on
 * whether trackSinglePointPan has already handled the entry. endActiveInteractions resets both
 * records from outside and turns the edit tags on blocks into at most one history step.
 */
#include "engine/editor/touch/single_finger_touch.h"

#include <vector>

#include <glm/geometric.hpp>

#include "engine/ecs/tag_switch.h"
#include "engine/editor/transform/transform_interactions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/snapping/snapping_data.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

using events::GestureState;
using inputs::ButtonState;

constexpr float kPanStartDistance = 150.0f;
constexpr float kSlowPanStartDistance = 24.0f;
constexpr double kSlowPanMinimumMilliseconds = 150.0;

// The newest history entry and the one before it (the newest itself when
// there is only one), with the left button's state in each.
struct LastTwo {
  const inputs::InputHistoryEntry& last;
  const inputs::InputHistoryEntry& previous;
  bool down() const { return last.buttonStates[0] == ButtonState::Down; }
  bool wasDown() const { return previous.buttonStates[0] == ButtonState::Down; }
  bool press() const { return down() && !wasDown(); }
  bool move() const { return down() && wasDown(); }
  bool release() const { return !down() && wasDown(); }
  float step() const {
    return glm::length(glm::vec2(last.position.x - previous.position.x, last.position.y - previous.position.y));
  }
};

// The history must not be empty. With a single entry both references name it, so a button held
// down reads as a move of length 0 and not as a press. The references point into the history and
// hold only while it is unchanged.
LastTwo lastTwo(const inputs::InputState& input) {
  const auto& h = input.history;
  return {h.back(), h.size() > 1 ? h[h.size() - 2] : h.back()};
}

// The result is a snapshot, so callers can add or remove components in their loops without
// changing the view being walked.
template <typename T>
std::vector<ecs::Entity> carriers(ecs::Registry& reg) {
  std::vector<ecs::Entity> out;
  for (const ecs::Entity e : reg.view<T>()) out.push_back(e);
  return out;
}

void panCamera(entities::SceneEntitiesService& scene, glm::vec2 delta) {
  auto& reg = scene.registry;
  const ecs::Entity camera = scene::findRootSceneCamera(scene);
  if (camera == ecs::nullEntity || !reg.allOf<designblocks::Camera, layout::Position>(camera)) return;
  const float zoom = reg.get<designblocks::Camera>(camera).zoomLevel;
  const layout::Position& at = reg.get<layout::Position>(camera);
  // Dividing by the zoom turns a distance on screen into scene units: at zoom 2, a finger moving
  // 10 to the right shifts the camera 5 to the left.
  reg.replace<layout::Position>(camera, layout::Position(at.left.value - delta.x / zoom, at.top.value - delta.y / zoom));
}

// The name of the undo step for what the being-edited tags say was done,
// with the block it was done to; the tags go.
std::pair<const char*, ecs::Entity> takeEditedTags(ecs::Registry& reg) {
  const char* name = nullptr;
  ecs::Entity named = ecs::nullEntity;
  const auto transformed = carriers<TransformIsBeingEditedTag>(reg);
  if (!transformed.empty()) {
    named = transformed.front();
    // Both tags together mean a scale, the transform tag alone a rotation. The first entity found
    // decides for all of them.
    name = reg.allOf<PositionIsBeingEditedTag>(named) ? "action.block.scale" : "action.block.rotate";
    for (const ecs::Entity e : transformed) reg.remove<TransformIsBeingEditedTag, PositionIsBeingEditedTag>(e);
  }
  // The loop above also took the position tag off the transformed blocks, so these are blocks that
  // were just moved. Their tags go even when a name is already set, which keeps the order of
  // precedence: transform, move, crop.
  const auto moved = carriers<PositionIsBeingEditedTag>(reg);
  if (!moved.empty() && name == nullptr) name = "action.block.move", named = moved.front();
  for (const ecs::Entity e : moved) reg.remove<PositionIsBeingEditedTag>(e);
  const auto cropped = carriers<CropIsBeingEditedTag>(reg);
  if (!cropped.empty() && name == nullptr) name = "action.block.crop", named = cropped.front();
  for (const ecs::Entity e : cropped) reg.remove<CropEditTag, CropIsBeingEditedTag>(e);
  return {name, named};
}

}  // namespace

void trackSinglePointPan(inputs::InputState& input, entities::SceneEntitiesService& scene) {
  inputs::SinglePointPan& a = input.touchGestures.singlePointPan;
  const LastTwo io = lastTwo(input);
  const bool dragging = ecs::anyWith<DragState>(scene.registry);
  // A handle drag or input that is not touch ends the pan at once, even while the finger stays
  // down.
  if (!io.last.isTouch || dragging) {
    a.active = false, a.state = GestureState::Ended;
  } else if (io.press() && a.state == GestureState::Ended) {
    // A press on a handle leaves the state at Ended, so the moves that follow it cannot start a
    // pan.
    if (a.active || input.pointerOverDragHandle || input.pointerOverMoveHandle) return;
    a.state = GestureState::Began;
    a.accumulatedDelta = glm::vec2(0.0f);
    a.pathLength = 0.0f;
    a.startTimestamp = io.last.timestamp;
  } else if (io.move() && a.state != GestureState::Ended) {
    a.accumulatedDelta += glm::vec2(io.last.position.x - io.previous.position.x, io.last.position.y - io.previous.position.y);
    // This is the length of the path and not the distance from the start, so moving back and forth
    // counts too. It does not shrink during a gesture, so a pan that has started keeps passing the
    // test.
    a.pathLength += io.step();
    const bool far = a.pathLength >= kPanStartDistance;
    const bool slow = a.pathLength >= kSlowPanStartDistance && io.last.timestamp - a.startTimestamp >= kSlowPanMinimumMilliseconds;
    // The delta is kept while the pan waits. Three steps of 10 units, the last one 200 ms after
    // the press, do nothing at 10 and 20, then move the camera by all 30 at once.
    if (!far && !slow) return;
    a.active = true, a.state = GestureState::Changed;
    panCamera(scene, a.accumulatedDelta);
    a.accumulatedDelta = glm::vec2(0.0f);
  } else if (io.release() && a.state != GestureState::Ended) {
    a.active = false, a.state = GestureState::Ended;
  }
}

TouchGestureMode trackSinglePointContact(inputs::InputState& input) {
  inputs::SinglePointContact& b = input.touchGestures.singlePointContact;
  const LastTwo io = lastTwo(input);
  if (!io.last.isTouch) {
    b.active = false, b.state = GestureState::Ended, b.pathLength = 0.0f;
  } else if (io.press() && b.state == GestureState::Ended) {
    b.active = true, b.state = GestureState::Began, b.pathLength = 0.0f;
  } else if (io.move() && b.state != GestureState::Ended) {
    b.pathLength += io.step();
    b.state = GestureState::Changed;
  } else if (io.release() && b.state != GestureState::Ended) {
    b.active = false, b.state = GestureState::Ended, b.pathLength = 0.0f;
  }
  const inputs::SinglePointPan& a = input.touchGestures.singlePointPan;
  // Contact is tested first, so Block wins while both records are active.
  if (b.active && b.state != GestureState::Ended) return TouchGestureMode::Block;
  if (a.active && a.state != GestureState::Ended) return TouchGestureMode::Camera;
  return TouchGestureMode::None;
}

void endActiveInteractions(inputs::InputState& input, entities::SceneEntitiesService& scene) {
  auto& touch = input.touchGestures;
  // The path length is left alone here; the next press sets it to zero.
  if (touch.singlePointContact.active) touch.singlePointContact.active = false, touch.singlePointContact.state = GestureState::Ended;
  inputs::SinglePointPan& a = touch.singlePointPan;
  if (a.active || a.state != GestureState::Ended) {
    a.active = false, a.state = GestureState::Ended, a.accumulatedDelta = glm::vec2(0.0f), a.pathLength = 0.0f;
  }
  auto& reg = scene.registry;
  // The component stays on the entity with the value Ended. trackSinglePointPan looks for the
  // component and not its value, so a pan stays blocked until it is removed.
  for (const ecs::Entity e : carriers<DragState>(reg)) reg.replace<DragState>(e, DragState::Ended);
  for (const ecs::Entity e : carriers<HandleWasHoveredTag>(reg)) {
    reg.remove<HandleWasHoveredTag, HandleDragStartPosition, HandleDragStartMousePosition, HandleDragCurrentPosition>(e);
  }
  for (const ecs::Entity e : carriers<snapping::RotationSnappingData>(reg)) {
    if (!reg.allOf<snapping::FinishSnappingTag>(e)) reg.emplace<snapping::FinishSnappingTag>(e);
  }
  for (const ecs::Entity e : carriers<snapping::PositionSnappingTag>(reg)) {
    // An entity that snaps both rotation and position already got the tag in the loop above; this
    // check keeps it from being added twice.
    if (!reg.allOf<snapping::FinishSnappingTag>(e)) reg.emplace<snapping::FinishSnappingTag>(e);
  }
  const auto [name, named] = takeEditedTags(reg);
  // Without an edited block there is nothing to undo, so neither a render nor a history step is
  // requested. The tags are gone by now in either case, so a second call does not repeat the step.
  if (name == nullptr) return;
  const ecs::Entity sceneBlock = scene::getSceneOf(scene, named);
  if (sceneBlock == ecs::nullEntity || !reg.valid(sceneBlock)) return;
  if (!reg.allOf<designblocks::NeedsRenderTag>(sceneBlock)) reg.emplace<designblocks::NeedsRenderTag>(sceneBlock);
  requestHistoryStep(scene, sceneBlock, name);
}

}  // namespace qor::editor
