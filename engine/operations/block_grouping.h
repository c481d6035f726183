// Grouping through the editing operations: blocks of one page go under a
// new group block, groups are dissolved again, and the selection moves into
// a group and out of it. The checks come first; the block actions of
// designblocks do the structural work.
#pragma once

#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/operations/precondition_verdict.h"
#include "engine/result/result.h"

namespace qor::operations {

// Whether the blocks can be grouped: at least one, each a known block that
// is neither a render block nor a page nor a member of a group, all on one
// page (or on none) and with one parent (a timed member of a track counting
// with the track's parent). A block check failure is the verdict's error.
PreconditionVerdict checkGroupable(const entities::SceneEntitiesService& entities,
                                   const std::vector<ecs::Entity>& blocks);
// The verdict as an answer: its error, else whether it passed.
Result<bool> isGroupable(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks);

// The new group of the blocks; a refusal of checkGroupable is
// "BLOCK.OPERATION_PRECONDITION_FAILED" with the reason. Members that were
// never laid out get their frames from a full pass of the systems.
Result<ecs::Entity> group(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks);

// Dissolves the group. Checks: the block, not a render block.
Result<void> ungroup(core::ServiceRegistry& services, ecs::Entity block);
// Moves the selection into the group (to its first child) or out of a block
// to its enclosing group. Checks: the block, the "editor/select" scope, not
// a render block.
Result<void> enterGroup(core::ServiceRegistry& services, ecs::Entity block);
Result<void> exitGroup(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::operations
