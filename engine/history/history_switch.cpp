/*
 * Checks that the target history's current step can be restored before anything is changed, then
 * hands over to activateHistoryBuffer.
 */
#include "engine/history/history_switch.h"

#include <cstddef>

#include "engine/core/service_registry.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/history/history_buffers.h"
#include "engine/history/snapshot_restoration.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/result/error_cause.h"

namespace qor::editor {

Result<void> switchHistory(core::ServiceRegistry& services, ecs::Entity buffer) {
  auto& main = services.get<entities::MainEntitiesService>();
  const HistoryBuffer& history = main.registry.get<HistoryBuffer>(buffer);
  // An index of -1 or one beyond the list means there is no step to check. The sign test comes
  // first because the cast would turn -1 into a huge unsigned value.
  if (history.currentIndex >= 0 && static_cast<std::size_t>(history.currentIndex) < history.snapshots.size()) {
    const HistorySnapshot& current = history.snapshots[static_cast<std::size_t>(history.currentIndex)];
    if (auto refused = checkSnapshotRestores(services, current)) {
      return errorCausedBy(ErrorId::EDITOR_HISTORY_NOT_ACTIVATED, *refused);
    }
  }
  activateHistoryBuffer(services, buffer);
  return {};
}

}  // namespace qor::editor
