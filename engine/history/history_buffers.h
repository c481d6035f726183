// The history buffers of the engine-global registry and which one is active:
// the one entity that holds both a HistoryBuffer and the
// ActiveHistoryBufferTag. Other buffers wait until they are activated.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::editor {

// A new, empty history buffer; it is not made active.
ecs::Entity createHistoryBuffer(entities::MainEntitiesService& entities);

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

}  // namespace qor::editor
