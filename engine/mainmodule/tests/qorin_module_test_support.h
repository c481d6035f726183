// A service registry prepared as the engine prepares it for the main module:
// the platform reference, the core module, the text module, then the main
// module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/platform/platform_service.h"
#include "engine/mainmodule/qorin_module.h"
#include "engine/reflection/core_module.h"

namespace qor::testing {

// Registers what the main module relies on: the platform reference service
// and the core module's services.
inline void addMainModulePrerequisites(core::ServiceRegistry& services) {
  services.add(std::make_unique<platform::PlatformReferenceService>(0));
  reflection::CoreModule().initialize(services);
}

struct ModuleServices {
  ModuleServices() {
    addMainModulePrerequisites(services);
    HarfBuzzTextModule().initialize(services);
    QorinModule().initialize(services);
  }
  core::ServiceRegistry services;
};

// The names of the registered services, the first registered first.
inline std::vector<std::string> serviceNames(core::ServiceRegistry& services) {
  std::vector<std::string> names;
  services.forEach([&names](core::IService& service) { names.insert(names.begin(), service.name); });
  return names;
}

}  // namespace qor::testing
