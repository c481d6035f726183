/*
 * Builds commands whose body does no work of its own: it puts the single argument on a fresh
 * entity as a component and queues that entity. The body answers only when it fails. Otherwise the
 * callback moves onto the entity, where a later pass finds it.
 */
#include "engine/commands/component_based_command.h"

#include <cstdint>
#include <utility>

#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/reflection/component_reflection.h"

namespace qor::commands {

std::unique_ptr<Command> createComponentBasedCommand(const reflection::MetaType& commandType,
                                                     const reflection::MetaType& resultType) {
  CommandBody body = [commandType](core::ServiceRegistry& services, const Arguments& arguments,
                                   CallbackFn callback) {
    CallbackFn held = std::move(callback);
    // Refers to `held` rather than copying it, so it can answer only until `held` is moved onto
    // the entity.
    const auto answer = [&held](const Result<ecs::MetaAny>& result) {
      if (held) held(result);
    };
    if (arguments.size() != 1) {
      answer(makeError(ErrorId::EDITOR_COMMAND_WRONG_ARG_COUNT,
                       {{"received", static_cast<std::int64_t>(arguments.size())},
                        {"command", commandType.getName().valueOr(std::string("<not-reflected>"))},
                        {"expected", std::int64_t{1}}}));
      return;
    }
    auto& main = services.get<entities::MainEntitiesService>();
    auto& queue = services.get<CommandQueue>();
    const ecs::Entity entity = main.registry.create();

    // From here on the entity exists, so both error exits destroy it before answering.
    Result<reflection::MetaFunction> set = commandType.getFunction(reflection::component_functions::set);
    if (!set.hasValue()) {
      main.destroyEntity(entity);
      answer(set.error());
      return;
    }
    Result<ecs::MetaAny> stored =
        set.value().invoke(ecs::MetaAny(), ecs::MetaAny::ref(main), entity, arguments.front());
    if (!stored.hasValue()) {
      main.destroyEntity(entity);
      answer(stored.error());
      return;
    }
    // The callback goes on before the entity is queued, so the pass that commits it finds both
    // components.
    main.registry.emplaceOrReplace<CommandCallback>(entity, CommandCallback{std::move(held)});
    queue.enqueue(CommandBuffer{entity});
  };
  return std::make_unique<Command>(std::vector<reflection::MetaType>{commandType}, resultType, std::move(body));
}

}  // namespace qor::commands
