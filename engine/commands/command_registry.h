// The registry of named commands, a service of the engine.
#pragma once

#include <string>

#include "engine/commands/command.h"
#include "engine/core/core_fwd.h"
#include "engine/core/keyed_registry.h"
#include "engine/core/service.h"

// The registry is compiled once, in command_registry.cpp.
extern template class qor::core::Registry<qor::commands::Command, std::string>;

namespace qor::commands {

// Commands by exact name, in registration order. Adding a name twice ends
// the process; modules add their commands while they initialise, so no
// host call reaches that fault.
class CommandRegistry : public core::Service<CommandRegistry>, public core::Registry<Command, std::string> {
 public:
  // The command registry of `services`, created empty and added when the
  // services hold none yet (so whichever module comes first creates it and
  // a second creation never ends the process).
  static CommandRegistry& create(core::ServiceRegistry& services);

  // The command registered under `name`, or null.
  const Command* find(const std::string& name) {
    return core::Registry<Command, std::string>::find(name);
  }
};

}  // namespace qor::commands
