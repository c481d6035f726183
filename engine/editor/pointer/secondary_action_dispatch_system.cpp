/*
 * Turns a right button release into one action run, by comparing the two latest input entries. The
 * system holds a lambda around dispatch, which reads the input from the main registry and the
 * hovered block from the scene registry. The position and block go out as JSON arguments.
 */
#include "engine/editor/pointer/secondary_action_dispatch_system.h"

#include <nlohmann/json.hpp>

#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/selection/selection_components.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

void dispatch(core::ServiceRegistry& services) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const inputs::InputState& input =
      getSingletonComponent<inputs::InputState>(services.get<entities::MainEntitiesService>().registry);
  // Without this check the same pair of entries would report one release again in a later pass
  // that has no new input.
  if (!input.changed) return;
  constexpr auto kRight = static_cast<std::size_t>(inputs::MouseButton::Right);
  const auto& ev = inputs::newestEntry(input);
  // Down followed by Up is the release; a button still held, or up in both entries, reports
  // nothing.
  if (inputs::previousEntry(input).buttonStates[kRight] != inputs::ButtonState::Down ||
      ev.buttonStates[kRight] != inputs::ButtonState::Up) {
    return;
  }
  nlohmann::ordered_json arguments;
  const auto* hovered = reg.findStorage<selection::HoveringTag>();
  if (hovered != nullptr && !hovered->empty()) {
    // The first hovered entity is taken and written as a number, giving for example
    // {"blockId":7,"x":12.0,"y":30.5}.
    arguments["blockId"] = static_cast<std::uint32_t>(*hovered->begin());
  } else {
    arguments["blockId"] = nullptr;
  }
  arguments["x"] = static_cast<double>(ev.position.x);
  arguments["y"] = static_cast<double>(ev.position.y);
  // With no action registry among the services the release is dropped.
  if (auto* actions = services.getService<core::ActionRegistry>()) {
    actions->runAction("secondaryAction", arguments.dump(), nullptr);
  }
}

}  // namespace

std::unique_ptr<entities::FunctionalSystem> createSecondaryActionDispatchSystem(core::ServiceRegistry& services) {
  // The lambda uses the captured services and ignores its argument, so they must outlive the
  // system.
  return std::make_unique<entities::FunctionalSystem>([&services](core::ServiceRegistry&) { dispatch(services); },
                                                      "Secondary Action Dispatch System");
}

}  // namespace qor::editor
