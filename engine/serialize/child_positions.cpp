/*
 * Finds a block's index in its parent's child list by following the Parent and Children
 * components. Answers after a parent's second question come from a cache held in the object, keyed
 * by ids alone, so one object must serve one registry.
 */
#include "engine/serialize/child_positions.h"

#include <algorithm>

#include "engine/ecs/registry.h"
#include "engine/model/scene/scene_components.h"

namespace qor::serialize {

namespace {

// The parent fills the high 32 bits, so no two pairs share a key: parent 2 and child 5 give 2 *
// 2^32 + 5 = 8589934597.
std::uint64_t placeKey(std::uint32_t parent, std::uint32_t child) {
  return (static_cast<std::uint64_t>(parent) << 32) | child;
}

}  // namespace

std::int32_t ChildPositions::of(const ecs::Registry& registry, ecs::Entity block) {
  const auto* parent = registry.tryGet<scene::Parent>(block);
  if (!parent || !registry.valid(parent->value)) return -1;
  const auto* children = registry.tryGet<scene::Children>(parent->value);
  if (children == nullptr) return -1;
  const std::uint32_t parentId = ecs::toIntegral(parent->value);
  // try_emplace leaves an existing entry as it is, so `first` is true just once per parent.
  const auto [asked, first] = parents_.try_emplace(parentId, false);
  if (first) {
    // The first place of a child listed twice.
    const auto at = std::find(children->value.begin(), children->value.end(), block);
    return at == children->value.end() ? -1 : static_cast<std::int32_t>(at - children->value.begin());
  }
  if (!asked->second) {
    asked->second = true;
    std::int32_t place = 0;
    // emplace keeps the first place of a child listed twice.
    for (const ecs::Entity child : children->value) places_.emplace(placeKey(parentId, ecs::toIntegral(child)), place++);
  }
  const auto it = places_.find(placeKey(parentId, ecs::toIntegral(block)));
  return it == places_.end() ? -1 : it->second;
}

}  // namespace qor::serialize
