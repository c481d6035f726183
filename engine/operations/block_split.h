// Cutting a timed block in two at a time measured from its start: the block
// keeps the first part, a copy of it becomes the second, starting where the
// first ends, and the trims of their media continue each other.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/designblocks/split_options.h"
#include "engine/result/result.h"

namespace qor::operations {

// The copy holding the second part. An unknown block gets the block check's
// error and a time that is not a number "BLOCK.VALUE_NOT_NUMBER"; every
// other failure is "EDITOR.SPLIT_BLOCK_FAILED" naming the block's type and
// the reason: a time outside (0, duration), or the full message of the step
// that failed. Nothing is rolled back once the copy exists.
Result<ecs::Entity> split(core::ServiceRegistry& services, ecs::Entity block, double time, const SplitOptions& options);

}  // namespace qor::operations
