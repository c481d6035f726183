// The outline of a block in its parent's coordinates: the path its shape
// block builds for its frame, placed the way the block is placed.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/path.h"

namespace qor::designblocks {

// The path that the live shape block named by the block's DesignBlockShape
// builds for the block's frame, mapped by the block's LocalToParent (or,
// without one, moved to the frame's position). Empty for a block without a
// frame or without a live shape block.
gfx::Path getBlockOutline(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::designblocks
