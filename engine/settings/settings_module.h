// The settings module: makes the settings record and everything inside it
// known to reflection, creates the role service and registers the settings
// commands.
#pragma once

#include <string_view>

#include "engine/core/module_registry.h"

namespace qor::settings {

// The key under which the engine adds the settings module.
inline constexpr std::string_view kSettingsModuleKey = "//velmar.qor.settings";

class SettingsModule final : public core::IModule {
 public:
  // Registers the settings types for reflection (again for a later engine of
  // the same process, which leaves one entry per member), adds a RoleService
  // and adds "qor/settings/set" and "qor/settings/get" to the command
  // registry, creating the registry when the services hold none yet.
  void initialize(core::ServiceRegistry& services) override;
};

// The reflection records of the settings record, its groups and its
// enumerations, under "qor/core/<Type>", in registration order. A name whose
// identifier another type already holds ends the process with a message.
void registerSettingsReflection();

}  // namespace qor::settings
