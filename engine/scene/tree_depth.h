// How deep the block tree is and may become. A block has at most
// "documents/maxHierarchyDepth" ancestors in a document the engine reads,
// and the block methods that place blocks (appending, inserting, grouping,
// stacking the pages) refuse to build a tree deeper than that, so that what
// they build saves and loads again under the same settings. Generated
// blocks, which documents leave out, do not count.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"
#include "engine/result/result.h"

namespace qor::scene {

// The ancestors of the block (0 for a block without a parent).
std::size_t ancestorCount(const ecs::Registry& registry, ecs::Entity block);

// The deepest block of the block's subtree that is not generated (the block
// itself when it has no such descendant; of equally deep ones the first in
// the tree's order) and how many levels below the block it lies.
struct DeepestBlock {
  ecs::Entity block = ecs::nullEntity;
  std::size_t levels = 0;
};
DeepestBlock deepestBelow(const ecs::Registry& registry, ecs::Entity block);

// Nothing when every block of the subtrees of `blocks` stays within the
// limit once each of `blocks` has `ancestors` ancestors, else
// "BLOCK.OPERATION_PRECONDITION_FAILED" naming the deepest block, the
// ancestors it would have and the setting.
std::optional<Error> checkSubtreeDepth(core::ServiceRegistry& services, std::span<const ecs::Entity> blocks,
                                       std::size_t ancestors);

// checkSubtreeDepth for `child` placed under `parent`; nothing when the
// parent is the child or lies in its subtree (the move itself refuses).
std::optional<Error> checkPlacementDepth(core::ServiceRegistry& services, ecs::Entity parent, ecs::Entity child);

}  // namespace qor::scene
