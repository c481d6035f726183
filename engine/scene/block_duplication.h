// Duplication of blocks: a deep copy of a block with its descendants and
// render blocks, made by writing the block to a blocks document and reading
// that document back, so a copy holds exactly what a saved block holds.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::scene {

// A deep copy of the block. With `attach` the copy sits directly after the
// block in the block's parent, also inside a track; in a track that sets its
// page's duration (or keeps its children at the bottom) the copy and the
// children after it start later by the block's duration. A copy made by an adopter gets every scope.
// Fails with the document's error when writing or reading fails, and with
// SCENE.BLOCKS_INPUT_INVALID when the document yields no block.
Result<ecs::Entity> duplicateBlock(core::ServiceRegistry& services, ecs::Entity block, bool attach);

}  // namespace qor::scene
