/*
 * Owns the top-level systems and runs them front to back under the pass guard; a refused pass runs
 * none of them.
 */
#include "engine/entities/system_service.h"

#include <utility>

namespace qor::entities {

SystemService::~SystemService() {
  while (!systems.empty()) systems.pop_front();
}

void SystemService::addSystem(std::unique_ptr<ISystem> system) {
  std::shared_ptr<ISystem> shared(std::move(system));
  shared->onAdded();
  systems.push_back(std::move(shared));
}

Result<void> SystemService::runSystems(core::ServiceRegistry& registry) {
  QOR_TRY(const SystemPassGuard::Pass pass, passGuard.enter("every system once"));
  // By position: a system may add systems while it runs.
  for (std::size_t pos = 0; pos < systems.size(); ++pos) {
    // This copy keeps the system alive through its own run, even if the deque drops it meanwhile.
    std::shared_ptr<ISystem> system = systems[pos];
    system->runIfDue(registry);
  }
  return {};
}

}  // namespace qor::entities
