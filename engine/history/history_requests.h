// Asking the history for work in a later update pass: a snapshot of the
// scene (stored only when an edit has marked the scene for one) or the
// restoration of the active buffer's current snapshot. Edits all over the
// engine record their undo step with markUndoStep.
#pragma once

#include <string_view>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::editor {

// Queues a CreateHistorySnapshotIfNeeded command: at the end of the queue,
// or with `atFront` as the very next batch.
void requestHistorySnapshot(core::ServiceRegistry& services, bool atFront = false);

// Queues an ApplyCurrentSnapshotCommand in the same way, naming the history
// that was active before (ApplyCurrentSnapshotCommand::previous).
void requestApplyCurrentSnapshot(core::ServiceRegistry& services, ecs::Entity previous, bool atFront = false);

// Marks `scene` (a scene entity) for the next snapshot: the pending step gets
// the name `editName` (none when empty, keeping a name set earlier in the
// pass) and, with `includeCamera`, brings the camera back on undo and redo.
void markSceneForSnapshot(entities::SceneEntitiesService& scene, ecs::Entity sceneEntity,
                          std::string_view editName, bool includeCamera = false);

// Records one undo step for an edit of `block`: marks the scene the block
// belongs to (the root scene for a block of none) under `editName` and asks
// for a snapshot. Does nothing when there is no such scene.
void markUndoStep(core::ServiceRegistry& services, ecs::Entity block, std::string_view editName);

}  // namespace qor::editor
