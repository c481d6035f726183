/*
 * Turns changes in DragState into action calls by comparing the drags active now with those
 * already reported. The map of begun drags lives across runs and keeps the blocks of each drag
 * under its entity number. A run first scans the registry, then the map, building messages as it
 * goes, and calls the actions last, when neither is being iterated.
 */
#include "engine/editor/pointer/drag_dispatch_system.h"

#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/selection/selection_components.h"

namespace qor::editor {

namespace {

using BegunDrags = std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>;

// Explicit DragTargetElements win; when the component is missing or empty, the whole selection
// takes part. The result may be empty if nothing is selected.
std::vector<std::uint32_t> dragTargets(const ecs::Registry& reg, ecs::Entity drag) {
  std::vector<std::uint32_t> targets;
  const auto* elements = reg.tryGet<DragTargetElements>(drag);
  if (elements != nullptr && !elements->value.empty()) {
    for (const ecs::Entity e : elements->value) targets.push_back(static_cast<std::uint32_t>(e));
    return targets;
  }
  if (const auto* selected = reg.findStorage<selection::SelectedTag>()) {
    for (const ecs::Entity e : *selected) targets.push_back(static_cast<std::uint32_t>(e));
  }
  return targets;
}

void dispatch(core::ServiceRegistry& services, BegunDrags& begun) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  // back() needs a history with at least one entry.
  const auto& newest = getSingletonComponent<inputs::InputState>(services.get<entities::MainEntitiesService>().registry)
                           .history.back();
  const float x = newest.position.x;
  const float y = newest.position.y;
  std::unordered_set<std::uint32_t> active;
  std::vector<std::string> messages;
  reg.view<DragState>().each([&](ecs::Entity e, DragState& state) {
    // An ended drag is left out of the active set, which makes the loop over the map below report
    // its end. A drag whose entity or DragState has vanished is caught the same way.
    if (state == DragState::Ended) return;
    const auto key = static_cast<std::uint32_t>(e);
    active.insert(key);
    if (begun.contains(key)) return;
    std::vector<std::uint32_t> targets = dragTargets(reg, e);
    // Must come before the emplace, which moves the targets into the map.
    messages.push_back(makeDragActionArguments(x, y, targets));
    begun.emplace(key, std::move(targets));
  });
  // Marks the border between the two kinds of message: with two begins and one end it is 2, so
  // indices 0 and 1 run as begin and index 2 as end.
  const std::size_t beginCount = messages.size();
  for (auto it = begun.begin(); it != begun.end();) {
    if (active.contains(it->first)) {
      ++it;
      continue;
    }
    messages.push_back(makeDragActionArguments(x, y, it->second));
    it = begun.erase(it);
  }
  // The map is already up to date here, so without an action registry these messages are dropped
  // and not sent later.
  auto* actions = services.getService<core::ActionRegistry>();
  if (actions == nullptr) return;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    actions->runAction(i < beginCount ? "drag.begin" : "drag.end", messages[i], nullptr);
  }
}

}  // namespace

// Keys keep their insertion order. Widening shows in the text: 0.1f is written as
// 0.10000000149011612. An empty block list becomes [].
std::string makeDragActionArguments(float x, float y, const std::vector<std::uint32_t>& blocks) {
  nlohmann::ordered_json arguments;
  arguments["blocks"] = blocks;
  arguments["x"] = static_cast<double>(x);
  arguments["y"] = static_cast<double>(y);
  return arguments.dump();
}

std::unique_ptr<entities::FunctionalSystem> createDragDispatchSystem(core::ServiceRegistry& services) {
  // Shared with the lambda so that the begun drags survive from one run to the next.
  auto begun = std::make_shared<BegunDrags>();
  begun->max_load_factor(1.0f);
  return std::make_unique<entities::FunctionalSystem>(
      [&services, begun](core::ServiceRegistry&) { dispatch(services, *begun); }, "Drag Dispatch System");
}

}  // namespace qor::editor
