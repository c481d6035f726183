#include "engine/reflection/core_module.h"

#include <memory>
#include <mutex>

#include "engine/core/engine_cleanup_service.h"
#include "engine/core/service_registry.h"
#include "engine/platform/platform_service.h"

namespace qor::reflection {

void CoreModule::initialize(core::ServiceRegistry& services) {
  services.add<core::Service<platform::IPlatformService>>(std::make_unique<platform::PlatformService>());
  services.add(std::make_unique<core::EngineCleanupService>());
  // The reflection records belong to the process, and registering them
  // again changes nothing: its first engine registers them.
  static std::once_flag reflectionRegistered;
  std::call_once(reflectionRegistered, detail::registerCoreValueTypes);
}

}  // namespace qor::reflection
