// Moving a block in the stacking order of its siblings. Checks: the block,
// then "BLOCK.TYPE_CANNOT_BE_ARRANGED" for a render block.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::operations {

enum class StackingMove : unsigned char { ToFront, ToBack, Forward, Backward };

Result<void> moveInStackingOrder(core::ServiceRegistry& services, ecs::Entity block, StackingMove move);

}  // namespace qor::operations
