// A system that removes every component of one type from the scene registry
// each time it runs.
#pragma once

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system.h"

namespace qor::entities {

template <typename T>
class ComponentRemoveSystem : public System<ComponentRemoveSystem<T>> {
 public:
  // Empties T's storage of the scene registry: the destruction signal is
  // raised once per entity, the last stored first. A registry that never
  // stored T is left alone.
  void update(core::ServiceRegistry& registry) const override {
    registry.get<SceneEntitiesService>().registry.template clear<T>();
  }
};

}  // namespace qor::entities
