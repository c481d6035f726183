// The children of a block that carry one of some marks, found through the
// shorter of its list of children and the lists of marked blocks.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

// The blocks of `children` (the list of children of `parent`) with any of
// Tags, in the order of that list. When the tagged blocks are fewer than
// the children, their lists are searched for those whose parent is
// `parent` instead of looking at every child.
template <typename... Tags>
std::vector<ecs::Entity> childrenWithAnyOf(const ecs::Registry& reg, ecs::Entity parent,
                                           const std::vector<ecs::Entity>& children) {
  const std::array<const ecs::StorageBase*, sizeof...(Tags)> storages{
      static_cast<const ecs::StorageBase*>(reg.findStorage<Tags>())...};
  std::size_t tagged = 0;
  for (const ecs::StorageBase* storage : storages) tagged += storage != nullptr ? storage->size() : 0;
  std::vector<ecs::Entity> out;
  if (tagged == 0) return out;
  if (tagged >= children.size()) {
    for (const ecs::Entity child : children) {
      if (reg.valid(child) && reg.anyOf<Tags...>(child)) out.push_back(child);
    }
    return out;
  }
  // Each found block with its place among the children; one that is not
  // among them is left out, as the walk over the children would.
  std::vector<std::pair<std::size_t, ecs::Entity>> found;
  for (const ecs::StorageBase* storage : storages) {
    if (storage == nullptr) continue;
    for (std::size_t pos = 0; pos < storage->size(); ++pos) {
      const ecs::Entity e = storage->at(pos);
      const auto* link = reg.tryGet<scene::Parent>(e);
      if (link == nullptr || link->value != parent) continue;
      const auto at = static_cast<std::size_t>(std::find(children.begin(), children.end(), e) - children.begin());
      if (at < children.size()) found.emplace_back(at, e);
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  out.reserve(found.size());
  for (const auto& [at, e] : found) out.push_back(e);
  return out;
}

}  // namespace qor::designblocks
