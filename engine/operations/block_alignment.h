// Aligning and distributing blocks through the editing operations, with
// their precondition checks.
#pragma once

#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/layout/align_distribute.h"
#include "engine/operations/precondition_verdict.h"
#include "engine/result/result.h"

namespace qor::operations {

// Whether the blocks can be aligned (one block aligns within its parent) or
// distributed (three blocks at least, two of them movable). Each block's
// outermost group stands for it; pages and render blocks cannot take part,
// synced blocks only alone, and all must be on one page. A block check
// failure is the verdict's error; every other refusal is a reason text.
PreconditionVerdict checkAlignable(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks);
PreconditionVerdict checkDistributable(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks);
// The verdicts as answers: the error, else whether they passed.
Result<bool> isAlignable(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks);
Result<bool> isDistributable(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks);

// After the check ("BLOCK.OPERATION_PRECONDITION_FAILED" with the reason)
// and a pass of the systems. A single synced block records its alignment
// for its synced blocks, each aligning within its own parent.
Result<void> alignHorizontally(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                               types::HorizontalBlockAlignment alignment);
Result<void> alignVertically(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                             types::VerticalBlockAlignment alignment);
Result<void> distributeHorizontally(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks);
Result<void> distributeVertically(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks);

}  // namespace qor::operations
