// The outline of a block in its parent's coordinates: the path its shape
// block builds for its frame, placed the way the block is placed.
#pragma once

#include <glm/mat3x3.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/path.h"

namespace qor::ecs {
class Registry;
}

namespace qor::designblocks {

struct DesignBlockFrame;

// How the block's own coordinates map into its parent's: the 2D affine part
// of its LocalToParent, or without one a move to the frame's position.
glm::mat3 blockPlacementInParent(const ecs::Registry& registry, ecs::Entity block, const DesignBlockFrame& frame);

// The path that the live shape block named by the block's DesignBlockShape
// builds for the block's frame, mapped by the block's LocalToParent (or,
// without one, moved to the frame's position). Empty for a block without a
// frame or without a live shape block.
gfx::Path getBlockOutline(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::designblocks
