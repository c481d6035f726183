// The block tree as the editing operations see it: a block's parent, its
// listed children, and placing a block under a parent. Each operation runs
// its checks in the order stated before its first change.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::operations {

// Whether the block has a parent; the block check only.
Result<bool> hasParent(core::ServiceRegistry& services, ecs::Entity block);

// The block's parent. Checks: the block, "BLOCK.TYPE_NO_PARENT" for a render
// block, "BLOCK.NO_PARENT" for a block without one.
Result<ecs::Entity> getParent(core::ServiceRegistry& services, ecs::Entity block);

// The block's children that are not generated, in order. Checks: the
// block, "BLOCK.TYPE_NO_CHILDREN" for a render block.
Result<std::vector<ecs::Entity>> getChildren(core::ServiceRegistry& services, ecs::Entity block);

// Places `child` under `parent` at `index` among its children that are not
// generated (insertChild, index at most their count) or as its last child
// (appendChild). Checks: both blocks, the "editor/add" scope of the child,
// the parent and the child not render blocks; a parent inside the child's
// own subtree is refused before anything moves.
Result<void> insertChild(core::ServiceRegistry& services, ecs::Entity parent, ecs::Entity child, std::uint32_t index);
Result<void> appendChild(core::ServiceRegistry& services, ecs::Entity parent, ecs::Entity child);

}  // namespace qor::operations
