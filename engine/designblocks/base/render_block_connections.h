// The connections of render blocks (fills, shapes, effects, blurs,
// animations) to the design blocks that use them: creating a block's render
// blocks connected to it, and cutting a connection.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::designblocks::DesignBlockUtils {

// Removes `designBlock` from the render block's connections (raising their
// update event). With `destroyIfUnconnected`, a render block left without a
// live connection is announced and destroyed.
void updateRenderBlockConnection(Entity designBlock, Entity renderBlock, SceneEntitiesService& entities,
                                 bool destroyIfUnconnected);
// The context for createDefaultRenderBlocks: its generateRenderBlock
// creates a render block with the block's editor role, names the owner as
// its generator and connects it to the owner.
RenderBlockCreationContext createContextForRenderBlockCreation(core::ServiceRegistry& services, Entity block);

}  // namespace qor::designblocks::DesignBlockUtils
