// A small stand-in for the engine's frame loop over the command queue: the
// command systems, the callback system and the destroy system, run once per
// committed batch.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/commands/command_queue.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_systems.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/entity_destroy_system.h"

namespace qor::commands::testing {

class CommandHarness {
 public:
  CommandHarness() {
    services.add(std::make_unique<entities::MainEntitiesService>());
    services.add(std::make_unique<entities::SceneEntitiesService>());
    services.add(std::make_unique<CommandQueue>());
    CommandRegistry::create(services);
    commandSystems.push_back(makeExecuteCommandSystem(main()));
    commandSystems.push_back(makeExecuteFunctionSystem(main()));
  }

  entities::MainEntitiesService& main() { return services.get<entities::MainEntitiesService>(); }
  entities::SceneEntitiesService& scene() { return services.get<entities::SceneEntitiesService>(); }
  CommandQueue& queue() { return services.get<CommandQueue>(); }
  CommandRegistry& registry() { return services.get<CommandRegistry>(); }

  // Runs one update; returns the number of passes it ran.
  std::size_t update(std::size_t maxBatches = CommandQueue::kMaxBatchesPerUpdate) {
    std::size_t passes = 0;
    queue().beginUpdate(maxBatches);
    while (std::optional<CommandBuffer> batch = queue().takeBatch()) {
      CommandQueue::commitBatch(*batch, main());
      ++passes;
      // As the engine does: a pass that throws answers its batch's
      // commands with an error and ends the update.
      try {
        for (const auto& system : commandSystems) system->runIfDue(services);
        callbackSystem.runIfDue(services);
        destroySystem.runIfDue(services);
      } catch (const std::exception& failure) {
        CommandQueue::failBatch(*batch, main(),
                                makeError(ErrorId::BINDING_HOST_CALLBACK_THREW,
                                          {{"operation", std::string("update")}, {"message", std::string(failure.what())}}));
        throw;
      }
    }
    return passes;
  }

  core::ServiceRegistry services;
  std::vector<std::unique_ptr<entities::ISystem>> commandSystems;
  CommandCallbackSystem callbackSystem;
  entities::EntityDestroySystem destroySystem;
};

}  // namespace qor::commands::testing
