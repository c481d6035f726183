// A walk over the descendants of a block, depth first and each child before
// its own children, that keeps its open child lists in a vector of its own
// rather than on the stack: a tree may be thousands of levels deep.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

// Calls `visit(child)` for each child of `block` in list order and, where
// it returns true, for the child's own children before the next sibling.
// Nothing may change the child lists during the walk.
template <typename Visit>
void walkDescendants(const ecs::Registry& registry, ecs::Entity block, Visit&& visit) {
  const auto* children = registry.tryGet<scene::Children>(block);
  if (children == nullptr) return;
  std::vector<std::pair<const std::vector<ecs::Entity>*, std::size_t>> open{{&children->value, 0}};
  while (!open.empty()) {
    auto& [list, next] = open.back();
    if (next == list->size()) {
      open.pop_back();
      continue;
    }
    const ecs::Entity child = (*list)[next++];
    if (!visit(child)) continue;
    if (const auto* below = registry.tryGet<scene::Children>(child); below != nullptr && !below->value.empty()) {
      open.emplace_back(&below->value, 0);
    }
  }
}

}  // namespace qor::designblocks
