/*
 * Runs a small state machine for each drag handle, with its state kept as components on the handle
 * entity. A run clears away ended drags, refreshes the hovered handle, and then picks a step from
 * the last two states of the left button: onPress records the start, onHeld starts or continues
 * the drag, and a release ends it. followPointer then updates the position of a handle that has a
 * DragState. The order matters, because onPress relies on the hover tag set just before.
 */
#include "engine/editor/pointer/handle_drag_system.h"

#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/service_registry.h"
#include "engine/editor/pointer/handle_hover.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

using inputs::ButtonState;

void removeDragComponents(ecs::Registry& reg, ecs::Entity e) {
  reg.remove<DragState>(e);
  reg.remove<HandleWasHoveredTag>(e);
  reg.remove<HandleDragStartPosition>(e);
  reg.remove<HandleDragStartMousePosition>(e);
  reg.remove<HandleDragCurrentPosition>(e);
}

// Removes the components of ended drags; true when a drag goes on.
bool cleanUpEndedDrags(ecs::Registry& reg) {
  // Collected first, because removeDragComponents takes away DragState while the view would still
  // be iterating over it.
  std::vector<ecs::Entity> ended;
  bool active = false;
  for (const ecs::Entity e : reg.view<DragHandleTag, DragState>()) {
    if (reg.get<DragState>(e) == DragState::Ended) {
      ended.push_back(e);
    } else {
      active = true;
    }
  }
  for (const ecs::Entity e : ended) removeDragComponents(reg, e);
  return active;
}

struct Pointer {
  glm::vec2 position;
  ButtonState previous;
  ButtonState newest;
  bool moved;
  bool gesture;
  float startDistance;
};

void onPress(ecs::Registry& reg, ecs::Entity e, const Pointer& p) {
  // A drag in progress keeps its original start; a new press must not move it.
  if (reg.allOf<DragState>(e)) return;
  if (reg.allOf<HoveredHandleTag, HandleScreenPosition>(e)) {
    const glm::vec2 at = reg.get<HandleScreenPosition>(e).value;
    if (!reg.allOf<HandleWasHoveredTag>(e)) reg.emplace<HandleWasHoveredTag>(e);
    reg.emplaceOrReplace<HandleDragStartPosition>(e, HandleDragStartPosition{at});
    reg.emplaceOrReplace<HandleDragCurrentPosition>(e, HandleDragCurrentPosition{at});
    reg.emplaceOrReplace<HandleDragStartMousePosition>(e, HandleDragStartMousePosition{p.position});
  } else {
    // Dropping this tag is enough to disarm the handle: onHeld asks for it before starting a drag,
    // so positions left from an earlier press do no harm.
    reg.remove<HandleWasHoveredTag>(e);
  }
}

void onHeld(ecs::Registry& reg, ecs::Entity e, const Pointer& p, bool& active) {
  if (auto* state = reg.tryGet<DragState>(e)) {
    if (*state != DragState::Ended) reg.replace<DragState>(e, DragState::Dragging);
    return;
  }
  // The shared active flag lets one drag run at a time: the first handle to start blocks those
  // after it. A touch gesture prevents a start but does not stop a drag already running.
  if (!reg.allOf<HandleWasHoveredTag, HandleDragStartPosition>(e) || !p.moved || active || p.gesture) return;
  const auto* startMouse = reg.tryGet<HandleDragStartMousePosition>(e);
  const glm::vec2 from = startMouse != nullptr ? startMouse->value : reg.get<HandleDragStartPosition>(e).value;
  // Measured from the press, so slow movement adds up. With the mouse pressed at (100, 100),
  // (100.5, 100) is too near, while (101, 100) is exactly 1 away and starts the drag.
  if (glm::distance(p.position, from) < p.startDistance) return;
  reg.emplace<DragState>(e, DragState::Started);
  active = true;
}

void followPointer(ecs::Registry& reg, ecs::Entity e, const Pointer& p) {
  if (!reg.allOf<DragState>(e) || !p.moved) return;
  const auto* start = reg.tryGet<HandleDragStartPosition>(e);
  if (start == nullptr) return;
  const auto* startMouse = reg.tryGet<HandleDragStartMousePosition>(e);
  // Keeps the offset between pointer and handle. With the handle at (50, 20), a press at (53, 22)
  // and the pointer now at (60, 22), the handle goes to (57, 20) and does not jump under the
  // pointer.
  const glm::vec2 current = startMouse != nullptr ? start->value + (p.position - startMouse->value) : start->value;
  reg.emplaceOrReplace<HandleDragCurrentPosition>(e, HandleDragCurrentPosition{current});
}

}  // namespace

void HandleDragSystem::update(core::ServiceRegistry& registry) const {
  auto& reg = registry.get<entities::SceneEntitiesService>().registry;
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  // Done before the check for changed input, so an ended drag is cleaned up even when the pointer
  // rests.
  bool active = cleanUpEndedDrags(reg);
  const inputs::InputState& input = getSingletonComponent<inputs::InputState>(main);
  if (!input.changed) return;
  updateHoveredHandle(registry);
  const auto& newest = inputs::newestEntry(input);
  const auto& previous = inputs::previousEntry(input);
  const Pointer p{{newest.position.x, newest.position.y},
                  inputs::leftButton(previous),
                  inputs::leftButton(newest),
                  newest.position.x != previous.position.x || newest.position.y != previous.position.y,
                  newest.isTouch && newest.touchGestureActive,
                  inputs::isTouchInput(input) ? kTouchDragStartDistance : kDragStartDistance};
  std::vector<ecs::Entity> handles;
  for (const ecs::Entity e : reg.view<DragHandleTag>()) handles.push_back(e);
  for (const ecs::Entity e : handles) {
    if (p.previous == ButtonState::Up && p.newest == ButtonState::Down) {
      onPress(reg, e, p);
    } else if (p.previous == ButtonState::Down && p.newest == ButtonState::Down) {
      onHeld(reg, e, p, active);
    } else if (p.newest == ButtonState::Up && reg.allOf<DragState>(e)) {
      reg.replace<DragState>(e, DragState::Ended);
      reg.remove<HandleWasHoveredTag>(e);
    }
    // Called after the state change, so the run that starts a drag already applies the travel so
    // far, and a release that also moved updates the final position.
    followPointer(reg, e, p);
  }
}

}  // namespace qor::editor
