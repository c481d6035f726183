/*
 * Looks for an existing command registry before adding one, so repeated calls to create return the
 * same object with its commands intact.
 */
#include "engine/commands/command_registry.h"

#include <memory>

#include "engine/core/service_registry.h"

template class qor::core::Registry<qor::commands::Command, std::string>;

namespace qor::commands {

CommandRegistry& CommandRegistry::create(core::ServiceRegistry& services) {
  if (CommandRegistry* existing = services.getService<CommandRegistry>()) return *existing;
  return services.add(std::make_unique<CommandRegistry>());
}

}  // namespace qor::commands
