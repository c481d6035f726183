// The command systems that move through the active history buffer: undo
// and redo step its index back or forward and restore the snapshot that
// becomes current; the re-application restores the current one. A step
// whose document does not load brings the current document back, leaves
// the buffer (the index stays on the current snapshot), sends no
// notification and answers "EDITOR.HISTORY_STEP_NOT_RESTORED" caused by the
// load's error.
#pragma once

#include <memory>
#include <optional>

#include "engine/commands/command_system.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"

namespace qor::editor {

class UndoSystem final : public commands::ICommandSystem<UndoCommand> {
 public:
  using ICommandSystem::ICommandSystem;
  using ICommandSystem::update;
  std::optional<commands::CommandBuffer> update(ecs::Entity entity, const UndoCommand& command,
                                                core::ServiceRegistry& services) const override;
};

class RedoSystem final : public commands::ICommandSystem<RedoCommand> {
 public:
  using ICommandSystem::ICommandSystem;
  using ICommandSystem::update;
  std::optional<commands::CommandBuffer> update(ecs::Entity entity, const RedoCommand& command,
                                                core::ServiceRegistry& services) const override;
};

class ApplyCurrentSnapshotSystem final : public commands::ICommandSystem<ApplyCurrentSnapshotCommand> {
 public:
  using ICommandSystem::ICommandSystem;
  using ICommandSystem::update;
  std::optional<commands::CommandBuffer> update(ecs::Entity entity, const ApplyCurrentSnapshotCommand& command,
                                                core::ServiceRegistry& services) const override;
};

std::unique_ptr<UndoSystem> makeUndoSystem(entities::MainEntitiesService& main);
std::unique_ptr<RedoSystem> makeRedoSystem(entities::MainEntitiesService& main);
std::unique_ptr<ApplyCurrentSnapshotSystem> makeApplyCurrentSnapshotSystem(entities::MainEntitiesService& main);

}  // namespace qor::editor
