#include "engine/commands/command_systems.h"

#include <utility>
#include <vector>

#include "engine/commands/command_registry.h"
#include "engine/entities/entity_destroy_system.h"

namespace qor::commands {

std::optional<CommandBuffer> succeed(entities::MainEntitiesService& main, const ecs::Entity& entity,
                                     const ecs::MetaAny& value) {
  main.registry.emplaceOrReplace<CommandResult>(entity, CommandResult{Result<ecs::MetaAny>(value)});
  return std::nullopt;
}

std::optional<CommandBuffer> fail(entities::MainEntitiesService& main, const ecs::Entity& entity, ErrorId id,
                                  std::map<std::string, ErrorArg> params, std::source_location location) {
  ErrorParameters parameters(std::make_move_iterator(params.begin()), std::make_move_iterator(params.end()));
  main.registry.emplaceOrReplace<CommandResult>(
      entity, CommandResult{Result<ecs::MetaAny>(Error(id, std::move(parameters), location))});
  return std::nullopt;
}

std::optional<CommandBuffer> ExecuteCommandSystem::update(const ecs::Entity /*entity*/,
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
  CallbackFn callback = command.callback;
  body(services, command.arguments, std::move(callback));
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

  auto answeredView = registry.view<CommandCallback, CommandResult>();
  const std::vector<ecs::Entity> answered(answeredView.begin(), answeredView.end());
  for (const ecs::Entity entity : answered) {
    if (!registry.valid(entity) || !registry.allOf<CommandCallback, CommandResult>(entity)) continue;
    const Result<ecs::MetaAny> result = registry.get<CommandResult>(entity).result;
    answer(registry, entity, result);
  }

  auto unansweredView =
      registry.view<CommandCallback, entities::EntityDestroyTag>(ecs::exclude<CommandResult>);
  const std::vector<ecs::Entity> unanswered(unansweredView.begin(), unansweredView.end());
  const Result<ecs::MetaAny> empty = ecs::MetaAny();
  for (const ecs::Entity entity : unanswered) {
    if (!registry.valid(entity) || !registry.allOf<CommandCallback, entities::EntityDestroyTag>(entity) ||
        registry.allOf<CommandResult>(entity)) {
      continue;
    }
    answer(registry, entity, empty);
  }
}

std::unique_ptr<ExecuteCommandSystem> makeExecuteCommandSystem(entities::MainEntitiesService& main) {
  return std::make_unique<ExecuteCommandSystem>(main);
}

std::unique_ptr<ExecuteFunctionSystem> makeExecuteFunctionSystem(entities::MainEntitiesService& main) {
  return std::make_unique<ExecuteFunctionSystem>(main);
}

}  // namespace qor::commands
