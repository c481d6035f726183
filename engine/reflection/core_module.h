// The first engine module: registers the platform and clean-up services and
// the reflection data of the core value types and enumerations.
#pragma once

#include <string_view>

#include "engine/core/module_registry.h"

namespace qor::reflection {

// The key under which the engine registers the core module.
inline constexpr std::string_view kCoreModuleKey = "//velmar.qor.core";

class CoreModule final : public core::IModule {
 public:
  // Adds the platform service (found under qor::platform::IPlatformService)
  // and the engine clean-up service, then registers the core reflection data
  // in the process-wide context. Registering again (a second engine of the
  // same process) leaves the reflection data as after the first run.
  void initialize(core::ServiceRegistry& services) override;
};

namespace detail {
// The primitive types, the small records, the colour types and the core
// enumerations, in that order.
void registerCoreValueTypes();
}  // namespace detail

}  // namespace qor::reflection
