/*
 * Makes history buffers as entities of the main registry, gives them handles for the host and
 * keeps track of which one is active. Handle and active mark are components beside the
 * HistoryBuffer, so both lookups walk a component storage and pass over entities that hold no
 * buffer. Activation moves the tag, announces the change and then queues a restoration that
 * carries the previously active buffer. When that restoration fails, ApplyCurrentSnapshotSystem
 * hands this buffer to reactivateHistoryBuffer, which undoes the switch.
 */
#include "engine/history/history_buffers.h"

#include <vector>

#include "engine/core/service_registry.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/history/history_requests.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/types/id_counter.h"

namespace qor::editor {

namespace {

// Shared by every engine of the process, so that a handle names one buffer.
types::IdCounter<std::uint32_t> historyHandles;

}  // namespace

ecs::Entity createHistoryBuffer(entities::MainEntitiesService& entities) {
  const ecs::Entity buffer = entities.registry.create();
  entities.registry.emplace<HistoryBuffer>(buffer);
  return buffer;
}

std::uint32_t createHandledHistoryBuffer(entities::MainEntitiesService& entities) {
  // The id is taken before the entity is made, so a throw leaves no buffer behind.
  const std::uint32_t handle = types::takeIdOrThrow(historyHandles, "history");
  entities.registry.emplace<HistoryHandle>(createHistoryBuffer(entities), HistoryHandle{handle});
  return handle;
}

std::uint32_t historyHandleOf(entities::MainEntitiesService& entities, ecs::Entity buffer) {
  if (const auto* handle = entities.registry.tryGet<HistoryHandle>(buffer)) return handle->value;
  const std::uint32_t handle = types::takeIdOrThrow(historyHandles, "history");
  entities.registry.emplace<HistoryHandle>(buffer, HistoryHandle{handle});
  return handle;
}

ecs::Entity historyBufferOf(const entities::MainEntitiesService& entities, std::uint32_t handle) {
  const auto& registry = entities.registry;
  const auto* handles = registry.findStorage<HistoryHandle>();
  // Handle 0 is answered with the null entity, without a search.
  if (handles == nullptr || handle == 0) return ecs::nullEntity;
  for (const ecs::Entity entity : handles->packed()) {
    if (registry.get<HistoryHandle>(entity).value == handle && isHistoryBuffer(entities, entity)) return entity;
  }
  return ecs::nullEntity;
}

bool isHistoryBuffer(const entities::MainEntitiesService& entities, ecs::Entity entity) {
  // Validity is tested first, so a stale id is never asked for its components.
  return entities.registry.valid(entity) && entities.registry.allOf<HistoryBuffer>(entity);
}

ecs::Entity getActiveHistoryBuffer(entities::MainEntitiesService& entities) {
  auto& registry = entities.registry;
  for (const ecs::Entity entity : registry.storage<ActiveHistoryBufferTag>()) {
    if (registry.allOf<HistoryBuffer>(entity)) return entity;
  }
  const ecs::Entity buffer = createHistoryBuffer(entities);
  registry.emplace<ActiveHistoryBufferTag>(buffer);
  return buffer;
}

namespace {

// Tags `buffer` alone as the active one and announces it; the buffer that
// was active before, or null.
ecs::Entity markActive(core::ServiceRegistry& services, ecs::Entity buffer) {
  auto& registry = services.get<entities::MainEntitiesService>().registry;
  auto& tagged = registry.storage<ActiveHistoryBufferTag>();
  // Copied because removing the tag below changes the storage being walked.
  const std::vector<ecs::Entity> previous(tagged.begin(), tagged.end());
  ecs::Entity before = ecs::nullEntity;
  for (const ecs::Entity entity : previous) {
    if (registry.allOf<HistoryBuffer>(entity)) before = entity;
    registry.remove<ActiveHistoryBufferTag>(entity);
  }
  // The tag is in place before the events go out, so an immediate listener that asks for the
  // active buffer gets the new one.
  registry.emplace<ActiveHistoryBufferTag>(buffer);

  auto& dispatchers = services.get<events::EventDispatcherService>();
  dispatchers.queuedDispatcher.enqueue(HistoryActivatedEvent{buffer});
  dispatchers.immediateDispatcher.trigger(HistoryActivatedEvent{buffer});
  return before;
}

}  // namespace

void activateHistoryBuffer(core::ServiceRegistry& services, ecs::Entity buffer) {
  // For a buffer that already was active, `previous` is the buffer itself, and a failed
  // restoration then switches nothing back.
  requestApplyCurrentSnapshot(services, markActive(services, buffer));
}

void reactivateHistoryBuffer(core::ServiceRegistry& services, ecs::Entity buffer) { (void)markActive(services, buffer); }

}  // namespace qor::editor
