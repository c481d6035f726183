// Reads of a block's place in the tree that several operations share.
#pragma once

#include "engine/ecs/registry.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"

namespace qor::operations {

// The block's parent; null without one.
inline ecs::Entity parentOf(const ecs::Registry& registry, ecs::Entity block) {
  const auto* parent = registry.tryGet<scene::Parent>(block);
  return parent ? parent->value : ecs::nullEntity;
}

// The page the block is on; null for none.
inline ecs::Entity pageOf(const ecs::Registry& registry, ecs::Entity block) {
  const auto* page = registry.tryGet<designblocks::PageRef>(block);
  return page ? page->value : ecs::nullEntity;
}

}  // namespace qor::operations
