// Content fill: keeping a Cover or Contain crop in step with the block's
// frame after layout, and the size queries built on block frames.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/up_to_date.h"

namespace qor::designblocks::DesignBlockUtils {

// Recomputes the crop of a croppable fill whose block is in Cover or
// Contain mode from the frame and the content size; writes (and notifies)
// only when the crop changes. The default post-layout of block types.
void applyContentFillMode(core::ServiceRegistry& services, ecs::Entity block);

// Whether the block reports its laid-out width (`width`, else height): a
// text block with an automatic one. Such a block is marked for layout, so
// that the next pass lays it out, unless the playback of a playing block
// runs (which keeps the scene as it is).
bool markAutoExtentForLayout(entities::SceneEntitiesService& entities, entities::MainEntitiesService& main,
                             ecs::Entity block, bool width);
// The laid-out width (`width`, else height) of a block; nothing before its
// first layout.
std::optional<float> laidOutExtent(const entities::UpToDate& fresh, const entities::SceneEntitiesService& entities,
                                   ecs::Entity block, bool width);

// Whether the block covers its parent's box, or that box grown by the
// parent's margins, edge by edge, within a pixel or 0.1 % of the parent.
bool coversParent(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity parent, ecs::Entity scene);

}  // namespace qor::designblocks::DesignBlockUtils
