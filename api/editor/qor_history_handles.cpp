// History handles: ids of the process that name history buffer entities of
// the engine-global registry (editor::historyHandleOf). A handle is accepted
// while its buffer is alive; it never names another buffer.
#include "api/qor.h"
#include "api/base/qor_result_flavours.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/history/history_buffers.h"
#include "engine/history/history_switch.h"

namespace qor {

namespace {


Error invalidHandle(History history) {
  return makeError(ErrorId::BLOCK_HISTORY_HANDLE_INVALID_AT, {{"handle", static_cast<std::int64_t>(history)}});
}

}  // namespace

History QORHistoryApi::createHistory() {
  auto& entities = servicesOf(facade()).get<entities::MainEntitiesService>();
  return static_cast<History>(editor::createHandledHistoryBuffer(entities));
}

QORResult<void> QORHistoryApi::destroyHistory(History history) {
  auto& entities = servicesOf(facade()).get<entities::MainEntitiesService>();
  const ecs::Entity buffer = editor::historyBufferOf(entities, static_cast<std::uint32_t>(history));
  if (buffer == ecs::nullEntity) return invalidHandle(history);
  // Destroying the active buffer leaves none active; the next use makes a
  // fresh one.
  entities.destroyEntity(buffer);
  return {};
}

QORResult<void> QORHistoryApi::setActiveHistory(History history) {
  auto& entities = servicesOf(facade()).get<entities::MainEntitiesService>();
  const ecs::Entity buffer = editor::historyBufferOf(entities, static_cast<std::uint32_t>(history));
  if (buffer == ecs::nullEntity) return invalidHandle(history);
  return toFacadeResult(editor::switchHistory(servicesOf(facade()), buffer));
}

}  // namespace qor
