/*
 * Finds which handles lie under the pointer and turns left-button releases into click and
 * double-click tags. updateHoveredHandle does the hit test, keeps HoveredHandleTag on at most one
 * handle and mirrors the result into the pointerOver flags of InputState;
 * HandleHoverAndClickSystem calls it and then evaluates the release. Click tags live for one run,
 * since each update begins by clearing them, while the hover tag stays until the hovered handle
 * changes or a touch ends.
 */
#include "engine/editor/pointer/handle_hover.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

template <typename T>
glm::vec2 valueOr(const ecs::Registry& reg, ecs::Entity e, glm::vec2 fallback) {
  const auto* c = reg.tryGet<T>(e);
  return c != nullptr ? c->value : fallback;
}

// Turns the pointer offset back by the handle's angle, in radians, and compares it with half the
// size, edges included. For a 40 by 10 handle turned by a quarter circle, an offset of (0, 15)
// becomes about (15, 0) and hits; unturned, 15 exceeds the half height of 5 and misses.
bool isHit(const ecs::Registry& reg, ecs::Entity handle, glm::vec2 pointer) {
  const glm::vec2 centre =
      valueOr<HandleInputAreaScreenPosition>(reg, handle, reg.get<HandleScreenPosition>(handle).value);
  const glm::vec2 size =
      valueOr<HandleInputAreaScreenDimensions>(reg, handle, reg.get<HandleScreenDimensions>(handle).value);
  const auto* rotation = reg.tryGet<HandleScreenRotation>(handle);
  const float theta = rotation != nullptr ? rotation->value : 0.0f;
  const glm::vec2 d = pointer - centre;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  const float lx = c * d.x + s * d.y;
  const float ly = -s * d.x + c * d.y;
  return std::abs(lx) <= size.x * 0.5f && std::abs(ly) <= size.y * 0.5f;
}

// A handle without an order counts as 0, so one with a negative order lies beneath it.
int sortingOrder(const ecs::Registry& reg, ecs::Entity e) {
  const auto* order = reg.tryGet<HandleSortingOrder>(e);
  return order != nullptr ? order->value : 0;
}

bool leftReleaseEdge(const inputs::InputState& input) {
  return inputs::leftButton(inputs::previousEntry(input)) == inputs::ButtonState::Down &&
         inputs::leftButton(inputs::newestEntry(input)) == inputs::ButtonState::Up;
}

// Passes a double click on a main transform handle on to the selected blocks that have a SceneRef.
// It has to run after the handle itself was tagged, as it looks for that tag.
void markSelectedOnMainDoubleClick(ecs::Registry& reg) {
  const std::vector<ecs::Entity> selected = [&] {
    std::vector<ecs::Entity> out;
    for (const ecs::Entity e : reg.view<selection::SelectedTag, scene::SceneRef>()) out.push_back(e);
    return out;
  }();
  if (selected.empty() || reg.view<TransformEditMainHandleTag, DoubleClickedHandleTag>().begin() ==
                              reg.view<TransformEditMainHandleTag, DoubleClickedHandleTag>().end()) {
    return;
  }
  for (const ecs::Entity e : selected) {
    if (!reg.allOf<DoubleClickedHandleTag>(e)) reg.emplace<DoubleClickedHandleTag>(e);
  }
}

}  // namespace

HoveredHandles updateHoveredHandle(core::ServiceRegistry& registry) {
  auto& reg = registry.get<entities::SceneEntitiesService>().registry;
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  const inputs::InputState& input = getSingletonComponent<inputs::InputState>(main);
  const glm::vec2 pointer{inputs::newestEntry(input).position.x, inputs::newestEntry(input).position.y};
  std::vector<ecs::Entity> handles;
  for (const ecs::Entity e : reg.view<HandleTag, HandleScreenPosition, HandleScreenDimensions>(
           ecs::exclude<designblocks::HiddenTag>)) {
    handles.push_back(e);
  }
  // Highest order first, so the first hit is the topmost. Handles of equal order come in no
  // guaranteed sequence.
  std::sort(handles.begin(), handles.end(),
            [&](ecs::Entity a, ecs::Entity b) { return sortingOrder(reg, a) > sortingOrder(reg, b); });
  HoveredHandles result;
  ecs::Entity drag = ecs::nullEntity;
  ecs::Entity resize = ecs::nullEntity;
  ecs::Entity rotation = ecs::nullEntity;
  // Fills a slot once, which keeps the topmost handle of each kind. If a rotation handle of order
  // 5 covers a move handle of order 2, hovered is the rotation handle and move is still the one
  // below.
  const auto record = [](ecs::Entity& slot, ecs::Entity e, bool has) {
    if (has && slot == ecs::nullEntity) slot = e;
  };
  for (const ecs::Entity e : handles) {
    if (!isHit(reg, e, pointer)) continue;
    record(result.hovered, e, true);
    record(drag, e, reg.allOf<DragHandleTag>(e));
    record(result.move, e, reg.allOf<ElementMoveHandleTag>(e));
    record(resize, e, reg.allOf<ElementResizeHandleTag>(e));
    record(rotation, e, reg.allOf<ElementRotationHandleTag>(e));
  }
  const bool flags[4] = {drag != ecs::nullEntity, result.move != ecs::nullEntity, resize != ecs::nullEntity,
                         rotation != ecs::nullEntity};
  // Patches when a flag differs, not on each call. Setting changed makes a new hover result count
  // as input for code that checks this flag.
  if (flags[0] != input.pointerOverDragHandle || flags[1] != input.pointerOverMoveHandle ||
      flags[2] != input.pointerOverResizeHandle || flags[3] != input.pointerOverRotationHandle) {
    patchSingletonComponent<inputs::InputState>(main, [&](inputs::InputState& state) {
      state.pointerOverDragHandle = flags[0];
      state.pointerOverMoveHandle = flags[1];
      state.pointerOverResizeHandle = flags[2];
      state.pointerOverRotationHandle = flags[3];
      state.changed = true;
    });
  }
  std::vector<ecs::Entity> marked;
  // Copies the tagged entities, because the loop below removes from the same storage.
  if (const auto* storage = reg.findStorage<HoveredHandleTag>()) marked.assign(storage->begin(), storage->end());
  for (const ecs::Entity e : marked) {
    if (e != result.hovered) reg.remove<HoveredHandleTag>(e);
  }
  // A handle that stays hovered keeps its tag and is not tagged again.
  if (result.hovered != ecs::nullEntity && !reg.allOf<HoveredHandleTag>(result.hovered)) {
    reg.emplace<HoveredHandleTag>(result.hovered);
  }
  return result;
}

void HandleHoverAndClickSystem::update(core::ServiceRegistry& registry) const {
  auto& reg = registry.get<entities::SceneEntitiesService>().registry;
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  reg.clear<ClickedHandleTag>();
  reg.clear<DoubleClickedHandleTag>();
  const inputs::InputState& input = getSingletonComponent<inputs::InputState>(main);
  if (!input.changed) {
    // After a touch there is no pointer left to hover. The hover is kept through the run that
    // handles the release, so the click still finds its handle, and is dropped in a later run
    // without new input once all buttons are up.
    if (reg.storage<HoveredHandleTag>().empty() || !inputs::isTouchInput(input)) return;
    const auto& buttons = inputs::newestEntry(input).buttonStates;
    if (std::any_of(buttons.begin(), buttons.end(), [](auto b) { return b != inputs::ButtonState::Up; })) return;
    patchSingletonComponent<inputs::InputState>(main, [](inputs::InputState& state) {
      state.changed = false;
      state.pointerOverDragHandle = state.pointerOverMoveHandle = false;
      state.pointerOverResizeHandle = state.pointerOverRotationHandle = false;
    });
    reg.clear<HoveredHandleTag>();
    return;
  }
  const HoveredHandles hovered = updateHoveredHandle(registry);
  if (hovered.hovered == ecs::nullEntity) return;
  const bool clickable = reg.allOf<HandleCanBeClickedTag>(hovered.hovered);
  if (!leftReleaseEdge(input)) return;
  const std::uint32_t clicks = inputs::countClicks(input, inputs::ButtonState::Up);
  if (clicks >= 1 && clickable) reg.emplace<ClickedHandleTag>(hovered.hovered);
  // Even counts make a double click: 2 and 4 do, 3 is a single click. The second click of a pair
  // gives a clickable handle both tags.
  if (clicks < 2 || clicks % 2 != 0) return;
  if (clickable) {
    reg.emplace<DoubleClickedHandleTag>(hovered.hovered);
  } else if (hovered.move != ecs::nullEntity && reg.allOf<HandleCanBeClickedTag>(hovered.move)) {
    reg.emplace<DoubleClickedHandleTag>(hovered.move);
  }
  markSelectedOnMainDoubleClick(reg);
}

}  // namespace qor::editor
