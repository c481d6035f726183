/*
 * Turns a changed input state into a history snapshot request, reading the flag from the
 * InputState singleton of the main registry without resetting it.
 */
#include "engine/history/snapshot_request_after_input_system.h"

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/history/history_requests.h"
#include "engine/model/inputs/input_state.h"

namespace qor::editor {

void HistorySnapshotRequestAfterInputStateChangeSystem::update(core::ServiceRegistry& services) const {
  auto& main = services.get<entities::MainEntitiesService>();
  if (getSingletonComponent<inputs::InputState>(main.registry).changed) requestHistorySnapshot(services);
}

}  // namespace qor::editor
