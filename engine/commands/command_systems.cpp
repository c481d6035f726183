#include "engine/commands/command_systems.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands/command_registry.h"
#include "engine/entities/entity_destroy_system.h"

namespace qor::commands {

std::uint64_t nextCommandCallbackSequence() {
  static std::atomic<std::uint64_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// Hands a command's outcome to its caller once: a second answer (from a
// copy that a body kept, or after the failed pass already answered) is
// dropped. The flag is shared by every copy.
struct AnswerOnce {
  CallbackFn callback;
  std::shared_ptr<bool> answered;

  void operator()(const Result<ecs::MetaAny>& result) const {
    if (*answered) return;
    *answered = true;
    if (callback) callback(result);
  }
};

}  // namespace

// A handler may have destroyed its own entity; a dead entity gets no result.
std::optional<CommandBuffer> succeed(entities::MainEntitiesService& main, const ecs::Entity& entity,
                                     const ecs::MetaAny& value) {
  if (!main.registry.valid(entity)) return std::nullopt;
  main.registry.emplaceOrReplace<CommandResult>(entity, CommandResult{Result<ecs::MetaAny>(value)});
  return std::nullopt;
}

std::optional<CommandBuffer> fail(entities::MainEntitiesService& main, const ecs::Entity& entity, ErrorId id,
                                  std::map<std::string, ErrorArg> params, std::source_location location) {
  if (!main.registry.valid(entity)) return std::nullopt;
  ErrorParameters parameters(std::make_move_iterator(params.begin()), std::make_move_iterator(params.end()));
  main.registry.emplaceOrReplace<CommandResult>(
      entity, CommandResult{Result<ecs::MetaAny>(Error(id, std::move(parameters), location))});
  return std::nullopt;
}

std::optional<CommandBuffer> fail(entities::MainEntitiesService& main, const ecs::Entity& entity, Error error) {
  if (!main.registry.valid(entity)) return std::nullopt;
  main.registry.emplaceOrReplace<CommandResult>(entity, CommandResult{Result<ecs::MetaAny>(std::move(error))});
  return std::nullopt;
}

std::optional<CommandBuffer> ExecuteCommandSystem::update(const ecs::Entity entity,
                                                          const ExecuteCommand& command,
                                                          core::ServiceRegistry& services) const {
  auto& registry = services.get<CommandRegistry>();
  const Command* registered = registry.find(command.name);
  if (registered == nullptr) {
    if (command.callback) {
      command.callback(makeError(ErrorId::EDITOR_COMMAND_NOT_REGISTERED, {{"command", command.name}}));
    }
    return std::nullopt;
  }
  // The body may run further commands, which can change the registry; it
  // works on copies of what it is given.
  const CommandBody body = registered->body;
  const AnswerOnce answer{command.callback, std::make_shared<bool>(false)};
  try {
    body(services, command.arguments, answer);
  } catch (...) {
    // The pass fails. A body that threw before answering leaves its callback
    // on the entity, where the failed batch answers it with the pass's error
    // (or, should the pass go on, the callback system with this one).
    auto& main = services.get<entities::MainEntitiesService>();
    if (!*answer.answered && main.registry.valid(entity)) {
      std::string message = "unknown failure";
      try {
        throw;
      } catch (const std::exception& failure) {
        message = failure.what();
      } catch (...) {
      }
      main.registry.emplaceOrReplace<CommandCallback>(entity, CommandCallback{answer});
      (void)fail(main, entity, ErrorId::BINDING_HOST_CALLBACK_THREW,
                 {{"operation", command.name}, {"message", std::move(message)}});
    }
    throw;
  }
  return std::nullopt;
}

std::optional<CommandBuffer> ExecuteFunctionSystem::update(const ecs::Entity /*entity*/,
                                                           const ExecuteFunction& command,
                                                           core::ServiceRegistry& /*services*/) const {
  const std::function<void()> function = command.function;
  if (function) function();
  return std::nullopt;
}

namespace {

// Takes the callback off the entity and calls it with `result`.
void answer(ecs::Registry& registry, ecs::Entity entity, const Result<ecs::MetaAny>& result) {
  const CallbackFn callback = std::move(registry.get<CommandCallback>(entity).callback);
  registry.remove<CommandCallback>(entity);
  if (callback) callback(result);
}

}  // namespace

void CommandCallbackSystem::update(core::ServiceRegistry& services) const {
  ecs::Registry& registry = services.get<entities::MainEntitiesService>().registry;

  // Due: every callback whose command was answered (a stored result) or was
  // committed without an answer; called in the order of the calls.
  std::vector<std::pair<std::uint64_t, ecs::Entity>> due;
  for (const ecs::Entity entity : registry.view<CommandCallback>()) {
    if (registry.anyOf<CommandResult, entities::EntityDestroyTag>(entity)) {
      due.emplace_back(registry.get<CommandCallback>(entity).sequence, entity);
    }
  }
  if (due.empty()) return;
  std::sort(due.begin(), due.end());

  // A committed command that no system took is no success. The error is
  // made only for such a command: formatting it on every pass would cost an
  // idle update more than most of its systems.
  std::optional<Result<ecs::MetaAny>> untaken;
  for (const auto& [sequence, entity] : due) {
    // An earlier callback may have changed or destroyed the entity.
    if (!registry.valid(entity) || !registry.allOf<CommandCallback>(entity)) continue;
    if (const CommandResult* stored = registry.tryGet<CommandResult>(entity)) {
      const Result<ecs::MetaAny> result = stored->result;
      answer(registry, entity, result);
    } else if (registry.allOf<entities::EntityDestroyTag>(entity)) {
      if (!untaken) untaken.emplace(Error(ErrorId::EDITOR_COMMAND_UNIMPLEMENTED));
      answer(registry, entity, *untaken);
    }
  }
}

std::unique_ptr<ExecuteCommandSystem> makeExecuteCommandSystem(entities::MainEntitiesService& main) {
  return std::make_unique<ExecuteCommandSystem>(main);
}

std::unique_ptr<ExecuteFunctionSystem> makeExecuteFunctionSystem(entities::MainEntitiesService& main) {
  return std::make_unique<ExecuteFunctionSystem>(main);
}

}  // namespace qor::commands
