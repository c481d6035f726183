// The entity id of the engine's registries and the events raised about
// entities and their components.
#pragma once

#include "engine/ecs/entity.h"

namespace qor::entities {

using Entity = ecs::Entity;
inline constexpr Entity nullEntity = ecs::nullEntity;

// Announced just before an entity is destroyed by the entity services.
struct EntityDestroyedEvent {
  Entity entity;
};

// Raised after a T component was stored for the entity.
template <typename T>
struct ComponentAddedEvent {
  Entity entity;
};
// Raised after the entity's T component was replaced or patched. The
// ComponentUpdatedEvent<void> form carries an update of any component type.
template <typename T>
struct ComponentUpdatedEvent {
  Entity entity;
};
// Raised before the entity's T component is erased, also when the entity is
// destroyed or the storage cleared.
template <typename T>
struct ComponentRemovedEvent {
  Entity entity;
};

}  // namespace qor::entities
