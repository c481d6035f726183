// The command systems of the command model itself: named commands, deferred
// functions and the delivery of stored answers.
#pragma once

#include <memory>
#include <optional>

#include "engine/commands/command.h"
#include "engine/commands/command_system.h"
#include "engine/entities/system.h"

namespace qor::commands {

// Runs the body of each committed named command. The body answers through
// the callback, at once or later; this system stores no result. The callback
// the body receives answers at most once; when the body throws before it
// answered, the callback is left on the entity as a CommandCallback so that
// the failed pass answers it (CommandQueue::failBatch).
class ExecuteCommandSystem : public ICommandSystem<ExecuteCommand> {
 public:
  using ICommandSystem<ExecuteCommand>::ICommandSystem;
  using ICommandSystem<ExecuteCommand>::update;
  // A name that is no longer registered answers EDITOR.COMMAND_NOT_REGISTERED.
  std::optional<CommandBuffer> update(const ecs::Entity entity, const ExecuteCommand& command,
                                      core::ServiceRegistry& services) const override;
};

// Calls each committed deferred function (a copy of it, so the function may
// defer further functions while it runs).
class ExecuteFunctionSystem : public ICommandSystem<ExecuteFunction> {
 public:
  using ICommandSystem<ExecuteFunction>::ICommandSystem;
  using ICommandSystem<ExecuteFunction>::update;
  std::optional<CommandBuffer> update(const ecs::Entity entity, const ExecuteFunction& command,
                                      core::ServiceRegistry& services) const override;
};

// Hands every stored answer to its callback and answers every committed
// command that no command system answered with EDITOR.COMMAND_UNIMPLEMENTED
// (every command system answers each command it takes), all in
// the order in which the callbacks were made (the order of the calls). Each
// callback is taken off its entity before it is called, so it is called
// once however the pass ends.
class CommandCallbackSystem : public entities::System<CommandCallbackSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

std::unique_ptr<ExecuteCommandSystem> makeExecuteCommandSystem(entities::MainEntitiesService& main);
std::unique_ptr<ExecuteFunctionSystem> makeExecuteFunctionSystem(entities::MainEntitiesService& main);

}  // namespace qor::commands
