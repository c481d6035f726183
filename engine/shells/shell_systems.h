// The common form of the shell systems: systems of areas that are not built
// yet. A shell system carries its real class name, its place in the
// schedule and, for a command system, its update dependencies, but its
// update does nothing; it never reports work. Each area header of this
// directory says which area owes the real system.
#pragma once

#include <string>

#include "engine/commands/command.h"
#include "engine/core/service.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system.h"

namespace qor::shells {

// A class-based system whose area is not built yet; named after T.
template <typename T>
class UnbuiltSystem : public entities::System<T> {
 public:
  void update(core::ServiceRegistry& /*registry*/) const override {}
};

// A command system whose area is not built yet. Like every command system
// it is named after its command system base and runs only after a Command
// or a CommittedTag of the main registry changed; it handles nothing, so a
// committed command of its type stays unanswered by it (the callback system
// answers such a command with an empty value).
template <typename Command>
class UnbuiltCommandSystem : public entities::ISystem {
 public:
  explicit UnbuiltCommandSystem(entities::MainEntitiesService& main) {
    name = "qor::commands::ICommandSystem<" + core::demangledTypeName(typeid(Command)) + ">";
    addUpdateDependency<Command>(main);
    addUpdateDependency<commands::CommittedTag>(main);
  }
  void update(core::ServiceRegistry& /*registry*/) const override {}
};

}  // namespace qor::shells
