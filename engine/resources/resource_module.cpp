/*
 * Adds the resource services to the service registry, setting the watchdog's memory budget first.
 */
#include "engine/resources/resource_module.h"

#include <memory>

#include "engine/core/service_registry.h"
#include "engine/platform/platform_service.h"
#include "engine/resources/background_tasks.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/resource_registry.h"
#include "engine/resources/resource_watchdog.h"

namespace qor::resource {

void ResourceModule::initialize(core::ServiceRegistry& services) {
  auto watchdog = std::make_unique<ResourceWatchdog>();
  // Without a platform service the watchdog keeps the budget it was constructed with.
  if (const auto* platform = services.getService<platform::IPlatformService>()) {
    const std::int64_t available = platform->getAvailableMemory();
    // A negative amount would become a huge unsigned budget, so it selects the fallback; zero is
    // taken as it is.
    watchdog->budget = available >= 0 ? static_cast<std::uint64_t>(available) : kFallbackResourceBudget;
  }
  services.add(std::move(watchdog));
  services.add(std::make_unique<ResourceRegistry>());
  services.add(std::make_unique<BufferRegistry>());
  services.add(std::make_unique<BackgroundTasks>());
}

}  // namespace qor::resource
