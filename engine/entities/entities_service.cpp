#include "engine/entities/entities_service.h"

#include <span>
#include <vector>

namespace qor::entities {

struct BaseEntitiesService::ChangeBridge {
  BaseEntitiesService* service;
  ComponentChangeSignal signal;

  // The listener of the storage's signal.
  static void relay(ChangeBridge& bridge, ecs::Registry& /*registry*/, Entity e) {
    if (bridge.service->componentEventsMuted) return;
    bridge.signal.publish(e);
  }
  // Its run form: the run goes on as one run where a listener of the change
  // signal takes runs.
  static void relayRun(ChangeBridge& bridge, ecs::Registry& /*registry*/, std::span<const Entity> run) {
    if (bridge.service->componentEventsMuted) return;
    if (bridge.signal.publishRun(run, [](std::span<const Entity> all) { return all; })) return;
    for (const Entity e : run) bridge.signal.publish(e);
  }
};

struct BaseEntitiesService::TypeBridges {
  explicit TypeBridges(BaseEntitiesService* service)
      : bridges{ChangeBridge{service, {}}, ChangeBridge{service, {}}, ChangeBridge{service, {}}} {}
  ChangeBridge bridges[3];
};

BaseEntitiesService::ChangeBridge* BaseEntitiesService::findBridge(ecs::StorageBase& storage,
                                                                   ComponentChange change) {
  const std::size_t type = std::size_t{storage.type()};
  if (type >= changeBridges_.size() || !changeBridges_[type]) return nullptr;
  return &changeBridges_[type]->bridges[static_cast<std::size_t>(change)];
}

ComponentChangeSignal& BaseEntitiesService::getComponentChangeSignal(ecs::StorageBase& storage,
                                                                    ComponentChange change) {
  // A bridge whose change signal has no listener is connected (again).
  ChangeBridge* bridge = findBridge(storage, change);
  if (bridge != nullptr && !bridge->signal.empty()) return bridge->signal;
  return bridgeStorage(storage, change);
}

ComponentChangeSignal& BaseEntitiesService::bridgeStorage(ecs::StorageBase& storage, ComponentChange change) {
  const std::size_t type = std::size_t{storage.type()};
  if (type >= changeBridges_.size()) changeBridges_.resize(type + 1);
  std::unique_ptr<TypeBridges>& bridges = changeBridges_[type];
  if (!bridges) bridges = std::make_unique<TypeBridges>(this);
  ChangeBridge& bridge = bridges->bridges[static_cast<std::size_t>(change)];
  ecs::StorageBase::SinkType sink = change == ComponentChange::Added     ? storage.onConstruct()
                                    : change == ComponentChange::Updated ? storage.onUpdate()
                                                                         : storage.onDestroy();
  ecs::Connection connection = sink.connectWithRun<&ChangeBridge::relay, &ChangeBridge::relayRun>(bridge);
  // One list holds the bridges of every storage (hundreds).
  newestConnections(lifeTime).connections.push_back(std::move(connection));
  return bridge.signal;
}

template class EntitiesService<TSceneRegistry>;
template class EntitiesService<TMainRegistry>;

BaseEntitiesService::BaseEntitiesService() = default;

BaseEntitiesService::~BaseEntitiesService() { lifeTime.dispose(); }

BaseEntitiesService::EntityDestroyedSignal& BaseEntitiesService::getEntityDestroyedSignal() {
  return registry.ctx().emplace<EntityDestroyedSignal>();
}

void BaseEntitiesService::announce(Entity e) { getEntityDestroyedSignal().publish(EntityDestroyedEvent{e}); }

void BaseEntitiesService::destroyEntity(Entity e) {
  if (!registry.valid(e)) return;
  announce(e);
  registry.destroy(e);
}

void BaseEntitiesService::destroyEntities(const ecs::StorageBase& set) {
  // Walking a storage goes from its last packed element to its first; the
  // copy keeps the batch whatever the listeners and the destruction do to
  // the set.
  const std::vector<Entity> batch(set.begin(), set.end());
  for (const Entity e : batch) {
    if (registry.valid(e)) announce(e);
  }
  registry.destroyBatch(batch);
}

void BaseEntitiesService::clear() {
  // Only a listener could connect another one or destroy entities while the
  // announcements go out: without one there is nothing to tell.
  EntityDestroyedSignal& destroyed = getEntityDestroyedSignal();
  if (!destroyed.empty()) {
    const auto alive = registry.entities();
    const std::vector<Entity> inUse(alive.rbegin(), alive.rend());
    for (const Entity e : inUse) {
      if (registry.valid(e)) destroyed.publish(EntityDestroyedEvent{e});
    }
  }
  registry.clear();
}

}  // namespace qor::entities
