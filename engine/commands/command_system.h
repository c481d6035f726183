// Command systems: each handles the committed command entities that carry
// its command component T, once per entity, and reports through succeed()
// or fail(); CommandCallbackSystem hands the stored answer to the callback
// later in the same pass.
#pragma once

#include <map>
#include <optional>
#include <source_location>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system.h"
#include "engine/entities/system_pass.h"

namespace qor::commands {

// Stores a success holding a copy of `value` as the entity's CommandResult
// (replacing one that is there; nothing for an entity that is gone) and
// returns no follow-up batch.
std::optional<CommandBuffer> succeed(entities::MainEntitiesService& main, const ecs::Entity& entity,
                                     const ecs::MetaAny& value);

// Stores the catalogue error `id` with `params` as the entity's
// CommandResult (replacing one that is there; nothing for an entity that is
// gone) and returns no follow-up batch.
std::optional<CommandBuffer> fail(entities::MainEntitiesService& main, const ecs::Entity& entity, ErrorId id,
                                  std::map<std::string, ErrorArg> params = {},
                                  std::source_location location = std::source_location::current());

// Stores `error` as the entity's CommandResult in the same way.
std::optional<CommandBuffer> fail(entities::MainEntitiesService& main, const ecs::Entity& entity, Error error);

template <typename T>
class ICommandSystem : public entities::System<ICommandSystem<T>> {
 public:
  // Runs in a pass only after a T or a CommittedTag of the main registry was
  // added, changed or removed: every pass that commits an entity.
  explicit ICommandSystem(entities::MainEntitiesService& main) {
    this->template addUpdateDependency<T>(main);
    this->template addUpdateDependency<CommittedTag>(main);
  }

  // For every entity carrying T and CommittedTag, in the order of the
  // registry's view: removes CommittedTag (so the entity is handled once),
  // calls the handler with a copy of the component and puts a returned
  // batch before every other batch of the queue. A command is an operation
  // of the host: its handler works at a door of the frame's pass
  // (entities::SystemPassDoor), where it may bring the scene up to date.
  void update(core::ServiceRegistry& services) const override {
    auto& main = services.get<entities::MainEntitiesService>();
    auto& queue = services.get<CommandQueue>();
    auto view = main.registry.template view<T, CommittedTag>();
    // The handlers may create and destroy command entities; walk a snapshot.
    const std::vector<ecs::Entity> committed(view.begin(), view.end());
    for (const ecs::Entity entity : committed) {
      if (!main.registry.valid(entity) || !main.registry.template allOf<T, CommittedTag>(entity)) continue;
      main.registry.template remove<CommittedTag>(entity);
      std::optional<CommandBuffer> followUp;
      const entities::SystemPassDoor door(services);
      if constexpr (std::is_empty_v<T>) {
        followUp = update(entity, T{}, services);
      } else {
        const T command = main.registry.template get<T>(entity);
        followUp = update(entity, command, services);
      }
      if (followUp) queue.enqueue(*followUp, true);
    }
  }

  // Handles one command.
  virtual std::optional<CommandBuffer> update(const ecs::Entity entity, const T& command,
                                              core::ServiceRegistry& services) const = 0;
};

}  // namespace qor::commands
