// Shell command systems and shell functional systems: the command and
// functional systems of areas that are not built yet.
#pragma once

#include <optional>
#include <string>

#include "engine/commands/command.h"
#include "engine/commands/command_system.h"
#include "engine/core/shell.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/functional_system.h"
#include "engine/result/error_id.h"

namespace qor::shells {

// A command system whose area is not built yet. Like every command system
// it is named after its command system base and runs only after a Command
// or a CommittedTag of the main registry changed. It handles each committed
// command of its type by answering EDITOR.COMMAND_UNIMPLEMENTED, so no
// caller takes the command for done.
template <typename Command>
class UnbuiltCommandSystem : public commands::ICommandSystem<Command>, public Shell {
 public:
  explicit UnbuiltCommandSystem(entities::MainEntitiesService& main) : commands::ICommandSystem<Command>(main) {}

  using commands::ICommandSystem<Command>::update;
  std::optional<commands::CommandBuffer> update(const ecs::Entity entity, const Command& /*command*/,
                                                core::ServiceRegistry& services) const override {
    return commands::fail(services.get<entities::MainEntitiesService>(), entity,
                          ErrorId::EDITOR_COMMAND_UNIMPLEMENTED);
  }
};

// A functional system whose body is not written yet: it does nothing.
class UnbuiltFunctionalSystem final : public entities::FunctionalSystem, public Shell {
 public:
  explicit UnbuiltFunctionalSystem(const std::string& systemName)
      : entities::FunctionalSystem([](core::ServiceRegistry&) {}, systemName) {}
};

}  // namespace qor::shells
