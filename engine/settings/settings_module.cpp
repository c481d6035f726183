#include "engine/settings/settings_module.h"

#include <memory>

#include "engine/core/service_registry.h"
#include "engine/settings/role_service.h"
#include "engine/settings/settings_commands.h"

namespace qor::settings {

void SettingsModule::initialize(core::ServiceRegistry& services) {
  registerSettingsReflection();
  services.add(std::make_unique<RoleService>(services));
  registerSettingsCommands(services);
}

}  // namespace qor::settings
