/*
 * Passes each registry's tag storage itself as the batch to destroy, scene before main;
 * destroyEntities copies it first, since destruction erases the tags from that storage.
 */
#include "engine/entities/entity_destroy_system.h"

#include "engine/core/service_registry.h"

namespace qor::entities {

namespace {

void destroyTagged(BaseEntitiesService& entities) {
  entities.destroyEntities(entities.registry.storage<EntityDestroyTag>());
}

}  // namespace

void EntityDestroySystem::update(core::ServiceRegistry& registry) const {
  auto& scene = registry.get<SceneEntitiesService>();
  auto& main = registry.get<MainEntitiesService>();
  destroyTagged(scene);
  destroyTagged(main);
}

}  // namespace qor::entities
