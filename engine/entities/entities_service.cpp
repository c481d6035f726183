#include "engine/entities/entities_service.h"

#include <vector>

namespace qor::entities {

template class EntitiesService<TSceneRegistry>;
template class EntitiesService<TMainRegistry>;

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
  const auto alive = registry.entities();
  const std::vector<Entity> inUse(alive.rbegin(), alive.rend());
  for (const Entity e : inUse) {
    if (registry.valid(e)) announce(e);
  }
  registry.clear();
}

}  // namespace qor::entities
