/*
 * Checks a call by name at once and leaves the work to a later pass by queueing an entity that
 * carries the name, the arguments and the callback. Arguments and answers are compared by type
 * identity, without conversion, and void stands for a missing value or type. The callback is
 * stored inside a ResultWrapper, so the answer is checked when it arrives and not when the call is
 * made.
 */
#include "engine/commands/execute.h"

#include <cstdint>
#include <utility>

#include "engine/commands/command_queue.h"
#include "engine/commands/command_registry.h"
#include "engine/core/service_registry.h"
#include "engine/ecs/meta_handles.h"
#include "engine/entities/entities_service.h"

namespace qor {

namespace {

constexpr const char* kNotReflected = "<not-reflected>";

// The type of a value; an empty value counts as void.
ecs::MetaTypeHandle identityOf(const ecs::MetaAny& value) {
  return value ? value.type() : ecs::MetaContext::resolve<void>();
}

// The declared type; a handle without a type counts as void.
ecs::MetaTypeHandle identityOf(const reflection::MetaType& type) {
  return type.isValid() ? type.handle() : ecs::MetaContext::resolve<void>();
}

// The type's name with "/" for "::", or "<not-reflected>".
std::string nameOf(const reflection::MetaType& type) {
  Result<std::string> name = type.getName();
  return name.hasValue() ? std::move(name).value() : std::string(kNotReflected);
}
std::string nameOf(const ecs::MetaAny& value) {
  return value ? nameOf(reflection::MetaType(value.type())) : std::string(kNotReflected);
}

bool acceptsAnyValue(const reflection::MetaType& declared) {
  if (!declared.isValid()) return false;
  const std::vector<ecs::MetaTypeHandle> bases = declared.handle().bases();
  // The empty test must come first, since front() needs at least one element.
  return !bases.empty() && bases.front() == ecs::MetaContext::resolve<commands::IDependentTypeArgument>();
}

// The return types that accept any value, or none.
bool isUntyped(const reflection::MetaType& returnType) {
  static const ecs::MetaTypeHandle kVoid = ecs::MetaContext::resolve<void>();
  static const ecs::MetaTypeHandle kAny = ecs::MetaContext::resolve<ecs::MetaAny>();
  // A return type without a handle maps to void here, so a command that declares none is untyped
  // as well.
  const ecs::MetaTypeHandle identity = identityOf(returnType);
  return identity == kVoid || identity == kAny;
}

// Stands between a command and its caller: checks a value against the
// declared return type before handing it on.
struct ResultWrapper {
  // The wrapper outlives the call to execute, so it owns its callback, type and name.
  commands::CallbackFn callback;
  bool untyped = false;
  reflection::MetaType returnType;
  std::string name;

  void operator()(const Result<ecs::MetaAny>& result) const {
    if (!callback) return;
    // An error passes unchecked. With int declared, a float is turned into a mismatch error, and
    // so is an empty value, because void is not int.
    if (untyped || !result.hasValue() || identityOf(result.value()) == identityOf(returnType)) {
      callback(result);
      return;
    }
    callback(makeError(ErrorId::EDITOR_COMMAND_RETURN_TYPE_MISMATCH, {{"command", name},
                                                                      {"actualType", nameOf(result.value())},
                                                                      {"expectedType", nameOf(returnType)}}));
  }
};

}  // namespace

Result<void> validateArguments(const std::string& name, const commands::Command& command,
                               const commands::Arguments& arguments) {
  if (arguments.size() != command.argumentTypes.size()) {
    return makeError(ErrorId::EDITOR_COMMAND_WRONG_ARG_COUNT,
                     {{"received", static_cast<std::int64_t>(arguments.size())},
                      {"command", name},
                      {"expected", static_cast<std::int64_t>(command.argumentTypes.size())}});
  }
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const reflection::MetaType& declared = command.argumentTypes[index];
    if (identityOf(arguments[index]) == identityOf(declared)) continue;
    // Tried only after the exact comparison failed; it lets through an empty value too.
    if (acceptsAnyValue(declared)) continue;
    return makeError(ErrorId::EDITOR_COMMAND_ARG_TYPE_MISMATCH, {{"index", static_cast<std::int64_t>(index)},
                                                                 {"command", name},
                                                                 {"expectedType", nameOf(declared)},
                                                                 {"actualType", nameOf(arguments[index])}});
  }
  return {};
}

Result<void> execute(core::ServiceRegistry& services, const std::string_view& name,
                     const commands::Arguments& arguments, const commands::CallbackFn& callback) {
  // The name arrives as a view, but the entity needs it after this call has returned.
  std::string commandName(name);
  auto* registry = services.getService<commands::CommandRegistry>();
  // Without a registry each name counts as not registered.
  const commands::Command* command = registry ? registry->find(commandName) : nullptr;
  if (command == nullptr) {
    return makeError(ErrorId::EDITOR_COMMAND_NOT_REGISTERED, {{"command", commandName}});
  }
  // Runs before the entity is created, so a refused call leaves nothing to clean up.
  QOR_TRY_VOID(validateArguments(commandName, *command, arguments));

  auto& queue = services.get<commands::CommandQueue>();
  auto& main = services.get<entities::MainEntitiesService>();
  // Copies commandName, so it must be built before the name is moved into the component below.
  ResultWrapper wrapper{callback, isUntyped(command->returnType), command->returnType, commandName};

  const ecs::Entity entity = main.registry.create();
  // Stores the name and not the `command` pointer, because the command may be removed before its
  // pass.
  main.registry.emplace<commands::ExecuteCommand>(
      entity, commands::ExecuteCommand{std::move(commandName), arguments, std::move(wrapper)});
  queue.enqueue(commands::CommandBuffer{entity});
  return {};
}

}  // namespace qor
