/*
 * Reads and writes the mode kept in the EngineState singleton of the main registry.
 */
#include "engine/export/render_mode.h"

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/editor_state_components.h"

namespace qor::exports {

std::uint32_t renderMode(core::ServiceRegistry& services) {
  return getSingletonComponent<EngineState>(services.get<entities::MainEntitiesService>().registry).mode;
}

void setRenderMode(core::ServiceRegistry& services, std::uint32_t mode) {
  auto& main = services.get<entities::MainEntitiesService>().registry;
  // Called for its effect: the lookup below takes the last entity of the storage, and on an empty
  // one size() - 1 would wrap around.
  getSingletonComponent<EngineState>(main);
  auto& storage = main.storage<EngineState>();
  main.patch<EngineState>(storage.at(storage.size() - 1), [mode](EngineState& s) { s.mode = mode; });
}

}  // namespace qor::exports
