#include "engine/settings/settings_module.h"

#include <memory>
#include <mutex>

#include "engine/core/service_registry.h"
#include "engine/settings/role_service.h"
#include "engine/settings/settings_commands.h"

namespace qor::settings {

void SettingsModule::initialize(core::ServiceRegistry& services) {
  // The reflection records belong to the process, and registering them
  // again changes nothing: its first engine registers them.
  static std::once_flag reflectionRegistered;
  std::call_once(reflectionRegistered, registerSettingsReflection);
  services.add(std::make_unique<RoleService>(services));
  registerSettingsCommands(services);
}

}  // namespace qor::settings
