// The history buffers of the engine-global registry and which one is active:
// the one entity that holds both a HistoryBuffer and the
// ActiveHistoryBufferTag. Other buffers wait until they are activated.
#pragma once

#include <cstdint>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::editor {

// A new, empty history buffer; it is not made active.
ecs::Entity createHistoryBuffer(entities::MainEntitiesService& entities);

// A new, empty history buffer that is not made active, and the handle the
// host knows it by: ids of the process handed out once each (an entity's
// id comes back after its index is reused enough times), so that a handle
// of a destroyed buffer never names a later one; once they are used up it
// throws types::IdsUsedUpError ("UTILS.IDS_USED_UP") and makes nothing.
std::uint32_t createHandledHistoryBuffer(entities::MainEntitiesService& entities);

// The handle of `buffer` (a history buffer), given to it the first time it
// is asked for (a buffer the engine made itself has none before).
std::uint32_t historyHandleOf(entities::MainEntitiesService& entities, ecs::Entity buffer);

// The history buffer that `handle` names, or the null entity.
ecs::Entity historyBufferOf(const entities::MainEntitiesService& entities, std::uint32_t handle);

// Whether the id names a live entity (same index and version) that holds a
// history buffer.
bool isHistoryBuffer(const entities::MainEntitiesService& entities, ecs::Entity entity);

// The active buffer; when there is none, an empty buffer is created and made
// active.
ecs::Entity getActiveHistoryBuffer(entities::MainEntitiesService& entities);

// Makes `buffer` (a history buffer) the active one, also when it already is,
// announces it with a HistoryActivatedEvent, queued and immediate, and asks
// for the scene to be restored from the buffer's current snapshot in a later
// pass.
void activateHistoryBuffer(core::ServiceRegistry& services, ecs::Entity buffer);

// Makes `buffer` the active one again and announces it, leaving the scene
// as it is: the history that was active before one whose snapshot did not
// come back.
void reactivateHistoryBuffer(core::ServiceRegistry& services, ecs::Entity buffer);

}  // namespace qor::editor
