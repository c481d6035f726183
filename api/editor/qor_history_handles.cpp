// History handles: the ids of history buffer entities of the engine-global
// registry. A handle is accepted while its entity (same index and version)
// is alive and still holds a buffer.
#include "api/qor.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/history/history_buffers.h"

namespace qor {

namespace {

ecs::Entity toHistoryEntity(History history) { return static_cast<ecs::Entity>(history); }

Error invalidHandle(History history) {
  return makeError(ErrorId::BLOCK_HISTORY_HANDLE_INVALID_AT, {{"handle", static_cast<std::int64_t>(history)}});
}

}  // namespace

History QORHistoryApi::createHistory() {
  auto& entities = servicesOf(facade()).get<entities::MainEntitiesService>();
  return static_cast<History>(editor::createHistoryBuffer(entities));
}

QORResult<void> QORHistoryApi::destroyHistory(History history) {
  auto& entities = servicesOf(facade()).get<entities::MainEntitiesService>();
  if (!editor::isHistoryBuffer(entities, toHistoryEntity(history))) return invalidHandle(history);
  // Destroying the active buffer leaves none active; the next use makes a
  // fresh one.
  entities.destroyEntity(toHistoryEntity(history));
  return {};
}

QORResult<void> QORHistoryApi::setActiveHistory(History history) {
  auto& entities = servicesOf(facade()).get<entities::MainEntitiesService>();
  if (!editor::isHistoryBuffer(entities, toHistoryEntity(history))) return invalidHandle(history);
  editor::activateHistoryBuffer(servicesOf(facade()), toHistoryEntity(history));
  return {};
}

}  // namespace qor
