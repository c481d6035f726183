// Named commands and command entities.
//
// A registered command declares its argument types and its return type and
// carries a body. Running one (see execute.h) creates a command entity of
// the main registry that waits in a batch of the CommandQueue; when the
// engine's update commits the batch, the command systems handle the entity
// and the outcome reaches the caller's callback within that update.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/meta_any.h"
#include "engine/ecs/storage.h"
#include "engine/reflection/meta_type.h"
#include "engine/result/result.h"

namespace qor::commands {

// The arguments of one command run, one reflected value per argument.
class Arguments : public std::vector<ecs::MetaAny> {
 public:
  using std::vector<ecs::MetaAny>::vector;
};

// Receives the outcome of a command: a value of any type (possibly empty),
// or an error.
using CallbackFn = std::function<void(const Result<ecs::MetaAny>&)>;

// One batch of command entities of the main registry; the engine commits a
// batch as a whole and runs one update pass for it.
using CommandBuffer = std::vector<ecs::Entity>;

// The body of a command. The callback is passed by value: a body may keep
// it and have it called later (from a command entity of its own).
using CommandBody = std::function<void(core::ServiceRegistry&, const Arguments&, CallbackFn)>;

// A registered command.
struct Command {
  Command() = default;
  Command(std::vector<reflection::MetaType> argumentTypes, reflection::MetaType returnType, CommandBody body)
      : argumentTypes(std::move(argumentTypes)), returnType(returnType), body(std::move(body)) {}

  // The declared type of each argument, in order.
  std::vector<reflection::MetaType> argumentTypes;
  // The type of the value delivered to the callback; void and MetaAny
  // accept any value, or none.
  reflection::MetaType returnType;
  CommandBody body;
};

// Marker base of argument types whose real type depends on the other
// arguments: a declared argument type whose first registered reflection
// base is this accepts a value of any type at its position.
struct IDependentTypeArgument {};

// Components of command entities (all in the main registry).

// A named command run through execute().
struct ExecuteCommand {
  std::string name;
  Arguments arguments;
  CallbackFn callback;
};

// Put on every entity of a batch when the batch is taken; a command system
// removes it before it handles the entity.
struct CommittedTag {};

// The answer of a command system (stored by succeed() or fail()).
struct CommandResult {
  Result<ecs::MetaAny> result = ecs::MetaAny();
};

// A number that grows with every CommandCallback made in the process.
std::uint64_t nextCommandCallbackSequence();

// The receiver of the answer, left on the entity by whoever created it.
// Callbacks answered in the same pass are called in the order in which they
// were made (`sequence`), which is the order in which the commands were
// asked for.
struct CommandCallback {
  CallbackFn callback;
  std::uint64_t sequence = nextCommandCallbackSequence();
};

// Engine code to run on the engine thread in a later update (see
// CommandQueue::defer).
struct ExecuteFunction {
  std::function<void()> function;
};

}  // namespace qor::commands

// The storages of these components are compiled once, in
// engine/commands/command_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::commands::CommittedTag>;
extern template class qor::ecs::Storage<qor::commands::ExecuteFunction>;
extern template class qor::ecs::Storage<qor::commands::CommandCallback>;
