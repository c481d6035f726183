// The snapshot system: for each committed CreateHistorySnapshotIfNeeded
// command it stores a snapshot of the scene marked with
// NeedsHistorySnapshotTag in the active buffer (cutting the redo tail and
// keeping at most kMaxHistorySnapshots), then clears the scene markers.
// Several requests of one pass give at most one snapshot.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "engine/commands/command_system.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/result/result.h"

namespace qor::editor {

inline constexpr std::size_t kMaxHistorySnapshots = 1000;

// The snapshot of `scene`: its document (deferred: written from the kept
// scene when a step needs it, compressed with zstd at level 1), the pending
// edit's name, the current page and the selection. Fails when the scene
// cannot be written.
Result<HistorySnapshot> captureSnapshot(core::ServiceRegistry& services, ecs::Entity scene);

// Appends `snapshot` after the current one of `buffer`, dropping the redo
// tail and, at the cap, the oldest snapshot.
void appendSnapshot(HistoryBuffer& buffer, HistorySnapshot snapshot);

class HistorySnapshotSystem final : public commands::ICommandSystem<CreateHistorySnapshotIfNeeded> {
 public:
  using ICommandSystem::ICommandSystem;
  using ICommandSystem::update;
  // Answers with success, also when nothing was pending; a scene that
  // cannot be written stores nothing, is logged and answers the error.
  std::optional<commands::CommandBuffer> update(ecs::Entity entity, const CreateHistorySnapshotIfNeeded& command,
                                                core::ServiceRegistry& services) const override;
};

std::unique_ptr<HistorySnapshotSystem> makeHistorySnapshotSystem(entities::MainEntitiesService& main);

}  // namespace qor::editor
