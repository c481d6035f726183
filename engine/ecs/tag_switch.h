// Switching an empty tag component on or off for one entity.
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

// True when some entity of `reg` has a T.
template <typename T>
bool anyWith(const ecs::Registry& reg) {
  const auto* storage = reg.findStorage<T>();
  return storage != nullptr && !storage->empty();
}

}  // namespace qor::ecs
