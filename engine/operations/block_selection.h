// Selecting blocks: whether a block may be selected, whether it is, and
// changing that. Render blocks cannot be selected ("BLOCK.TYPE_CANNOT_BE_
// SELECTED"); every operation checks the block first.
#pragma once

#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::operations {

// Switches selection of the block on or off; switching it off deselects a
// selected block. Refused for blocks that are never selectable.
Result<void> setSelectionEnabled(core::ServiceRegistry& services, ecs::Entity block, bool enabled);
Result<bool> isSelectionEnabled(core::ServiceRegistry& services, ecs::Entity block);

Result<bool> isSelected(core::ServiceRegistry& services, ecs::Entity block);
// Adds the block to the selection or takes it out; no change when it is
// already so. Selecting needs selection enabled and the "editor/select"
// scope.
Result<void> setSelected(core::ServiceRegistry& services, ecs::Entity block, bool selected);
// Deselects every block, then selects this one (as setSelected).
Result<void> select(core::ServiceRegistry& services, ecs::Entity block);

// The selected design blocks that are not generated, smallest id first.
std::vector<ecs::Entity> findAllSelected(core::ServiceRegistry& services);

}  // namespace qor::operations
