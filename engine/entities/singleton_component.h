// The singleton accessor: the one component of a type that a registry keeps
// as a singleton.
#pragma once

#include <utility>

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

// Patches the singleton T of `registry` (made as getSingletonComponent does
// when missing) with `func`, so that T's update signal fires.
template <typename T, typename Func>
void patchSingletonComponent(ecs::Registry& registry, Func&& func) {
  getSingletonComponent<T>(registry);
  const auto& storage = registry.storage<T>();
  registry.patch<T>(storage.at(storage.size() - 1), std::forward<Func>(func));
}

}  // namespace qor
