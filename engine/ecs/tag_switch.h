// Switching an empty tag component on or off for one entity, and asking
// whether any entity carries a component.
#pragma once

#include "engine/ecs/registry.h"

namespace qor::ecs {

// Gives `e` the tag when `on` (unless it has it already) and takes it away
// otherwise.
template <typename Tag>
void setTag(Registry& registry, Entity e, bool on) {
  if (on && !registry.allOf<Tag>(e)) registry.emplace<Tag>(e);
  if (!on) registry.remove<Tag>(e);
}

// Whether at least one entity of `registry` has a `T`.
template <typename T>
bool anyWith(const Registry& registry) {
  const auto* storage = registry.findStorage<T>();
  return storage != nullptr && !storage->empty();
}

}  // namespace qor::ecs
