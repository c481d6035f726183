// Content fill: keeping a Cover or Contain crop in step with the block's
// frame after layout, and the size queries built on block frames.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::designblocks::DesignBlockUtils {

// Recomputes the crop of a croppable fill whose block is in Cover or
// Contain mode from the frame and the content size; writes (and notifies)
// only when the crop changes. The default post-layout of block types.
void applyContentFillMode(core::ServiceRegistry& services, ecs::Entity block);

// The laid-out width (height) of a text block with an automatic width
// (height); nothing for any other block.
std::optional<float> getWidth(entities::SceneEntitiesService& entities, ecs::Entity block,
                              core::ServiceRegistry& services);
std::optional<float> getHeight(entities::SceneEntitiesService& entities, ecs::Entity block,
                               core::ServiceRegistry& services);

// Whether the block covers its parent's box, or that box grown by the
// parent's margins, edge by edge, within a pixel or 0.1 % of the parent.
bool coversParent(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity parent, ecs::Entity scene);

}  // namespace qor::designblocks::DesignBlockUtils
