// The singleton accessor: the one component of a type that a registry keeps
// as a singleton.
#pragma once

#include "engine/ecs/registry.h"

namespace qor {

// The T component of the last entity of T's storage in `registry`; when no
// entity has one, creates an entity with a default T (its construction
// signal fires) and returns that.
template <typename T>
T& getSingletonComponent(ecs::Registry& registry) {
  auto& storage = registry.storage<T>();
  if (storage.empty()) {
    const ecs::Entity entity = registry.create();
    registry.emplace<T>(entity);
    return registry.get<T>(entity);
  }
  return registry.get<T>(storage.at(storage.size() - 1));
}

}  // namespace qor
