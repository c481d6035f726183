#include "engine/entities/system.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <functional>
#include <memory>
#include <vector>

namespace qor::entities {

namespace {
// Shared by the engines of the process, which may run on different threads:
// a wake in one engine costs another one a pass at most.
std::atomic<std::uint64_t> systemWakes{0};
}  // namespace

void ISystem::runIfDue(core::ServiceRegistry& registry) {
  // A disabled system stays as it is whatever its condition says, and
  // conditions only read state: it is not asked.
  if (!enabled) {
    if (!condition) throw std::bad_function_call();
    return;
  }
  if (!condition()) return;
  {
    // Cleared on every way out of the update, so that an exception does not
    // leave the system marked as running for good.
    struct RunningScope {
      bool& flag;
      explicit RunningScope(bool& f) : flag(f) { flag = true; }
      ~RunningScope() { flag = false; }
    } scope(running);
    update(registry);
  }
  if (runOnce) enabled = false;
}

void ISystem::addUpdateDependency(BaseEntitiesService& entities, ecs::StorageBase& storage) {
  // One list holds the connections of every storage the system depends on
  // (dozens).
  ConnectionDisposable& held = newestConnections(lifeTime);
  // Room for several dependencies at the first one spares the list the small
  // steps of its growth: a start adds a few hundred systems' dependencies.
  constexpr std::size_t kPerDependency = std::size(kComponentChanges);
  std::vector<ecs::Connection>& connections = held.connections;
  if (connections.capacity() - connections.size() < kPerDependency) {
    connections.reserve(std::max(4 * kPerDependency, 2 * connections.size()));
  }
  for (const ComponentChange change : kComponentChanges) {
    held.connections.push_back(
        ecs::Sink{entities.getComponentChangeSignal(storage, change)}
            .connectWithRun<&ISystem::onComponentChanged, &ISystem::onComponentsChanged>(*this));
  }
  runOnce = true;
}

void ISystem::markDependencyChanged() {
  // An enabled system stays enabled whoever runs: nothing to look up. A load
  // tells this once per component of every block.
  if (enabled) return;
  for (const std::weak_ptr<ISystem>& weak : ignoredSystems) {
    const std::shared_ptr<ISystem> other = weak.lock();
    if (other && other->running) return;
  }
  if (!enabled) systemWakes.fetch_add(1, std::memory_order_relaxed);
  enabled = true;
}

std::uint64_t ISystem::wakeCount() { return systemWakes.load(std::memory_order_relaxed); }

}  // namespace qor::entities
