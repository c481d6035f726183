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

}  // namespace qor::ecs
