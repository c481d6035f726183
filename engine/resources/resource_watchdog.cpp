/*
 * Adds up the bytes of finished resources and cached images, evicts against the budget set by an
 * earlier pass, and only then renews that budget. Unreferenced entries go first, so they neither
 * count towards the usage nor push out ones still in use.
 */
#include "engine/resources/resource_watchdog.h"

#include "engine/core/service_registry.h"
#include "engine/platform/platform_service.h"
#include "engine/resources/image_cache.h"
#include "engine/resources/resource_registry.h"

namespace qor::resource {

void ResourceWatchdog::enforceBudget(core::ServiceRegistry& services, ResourceRegistry& registry) {
  std::uint64_t usage = 0;
  for (const auto& entry : registry.entries()) {
    if (entry.second.state != ResourceState::Pending) usage += getResourceSize(entry.second);
  }
  if (const auto* images = services.getService<compute::ImageCache>()) usage += images->totalBytes;
  if (usage > budget) registry.evictToMemoryBudget(services, budget);
  const auto now = std::chrono::steady_clock::now();
  // The empty renewedFor_ equals no usage, so the first pass gets past this and replaces the
  // default budget.
  if (renewedFor_ == usage && now - renewedAt_ < kBudgetRenewal) return;
  renewedFor_ = usage;
  renewedAt_ = now;
  const auto* platform = services.getService<platform::IPlatformService>();
  const std::int64_t available = platform != nullptr ? platform->getAvailableMemory() : -1;
  // With 3 GiB in use and 1 GiB free the next budget is 4 GiB; -1 means no figure.
  budget = available >= 0 ? usage + static_cast<std::uint64_t>(available) : kFallbackResourceBudget;
}

void ResourceWatchdogSystem::update(core::ServiceRegistry& services) const {
  auto& watchdog = services.get<ResourceWatchdog>();
  auto& registry = services.get<ResourceRegistry>();
  registry.evictUnreferencedResources(services);
  watchdog.enforceBudget(services, registry);
  // The GPU resource cache limit and the clean-up of unused GPU resources
  // need a GPU context; the rendering contexts of this engine have none.
}

}  // namespace qor::resource
