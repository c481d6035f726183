// The common forms of the shells: systems, services and modules of areas
// that are not built yet. Every shell derives from shells::Shell, so the
// engine (and its tests) can tell a shell from the real thing; the complete
// list of shells, with the area that owes each, is engine/shells/shell_list.h.
//
// A shell never reports work it did not do: a shell system changes nothing,
// a shell command system (engine/shells/shell_command_systems.h) answers
// each of its commands with EDITOR.COMMAND_UNIMPLEMENTED, a shell module
// registers nothing.
#pragma once

#include <string>

#include "engine/commands/command.h"
#include "engine/core/service.h"
#include "engine/core/shell.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system.h"

namespace qor::shells {

// A class-based system whose area is not built yet; named after T. It
// changes nothing.
template <typename T>
class UnbuiltSystem : public entities::System<T>, public Shell {
 public:
  void update(core::ServiceRegistry& /*registry*/) const override {}
};

}  // namespace qor::shells
