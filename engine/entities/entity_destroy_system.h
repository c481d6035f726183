// Destroys, at the end of a pass, every entity tagged for destruction in the
// scene and main registries.
#pragma once

#include "engine/entities/system.h"

namespace qor::entities {

// Marks an entity for destruction by EntityDestroySystem.
struct EntityDestroyTag {};

class EntityDestroySystem : public System<EntityDestroySystem> {
 public:
  // Scene registry first, then main: every tagged entity is announced, the
  // last of the tag's storage first, then all are destroyed together. Both
  // entity services must be registered.
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::entities
