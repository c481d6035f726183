// Placing a block: its position along one axis and the unit of that edge.
// Each operation runs its checks in the order stated before its first
// change, so a refused call leaves the scene as it was; a block with synced
// properties records the change for its synced blocks.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/layout/layout_components.h"
#include "engine/operations/axis.h"
#include "engine/result/result.h"

namespace qor::operations {

// Sets the left (top) offset. Checks: the block, a finite value, not a render
// block, not placed by its parent, not transform-locked, the "layer/move"
// scope. A group moves its members by the difference to its current
// position, so the systems bring it up to date first. Clears a pending
// automatic placement of the block.
Result<void> setPosition(core::ServiceRegistry& services, ecs::Entity block, Axis axis, float value);

// Sets the unit of the left (top) edge: DesignUnit or Percent keep the
// number, Undefined makes the edge automatic; no unit (a mode the caller
// does not know) writes nothing. Checks: the block, not a render block, not
// placed by its parent, then the lock and the group's absolute-only rule
// (x tests the lock first, y the group), the "layer/move" scope.
Result<void> setPositionMode(core::ServiceRegistry& services, ecs::Entity block, Axis axis,
                             std::optional<layout::LayoutUnit> unit);

// The block's Position: the block check, "BLOCK.TYPE_NO_POSITION" for a
// render block, "BLOCK.NO_POSITION" for a block without one.
Result<layout::Position> getPosition(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::operations
