// Steps shared by the conversions of legacy blocks into graphic blocks.
#pragma once

#include "engine/designblocks/base/design_block.h"

namespace qor::designblocks {

// Gives the block GraphicProps when missing, sets its type key to the
// graphic's and adds the graphic components it lacks.
void retypeAsGraphic(core::ServiceRegistry& services, SceneEntitiesService& entities, Entity block);
// Stores `shape` in the block's DesignBlockShape (update signal) and
// connects it to the block.
void attachShape(ecs::Registry& registry, Entity block, Entity shape);
// Stores `fill` in the block's Fill (update signal) and connects it.
void attachFill(ecs::Registry& registry, Entity block, Entity fill);
// Elapsed engine time plus the lookup wait.
double legacyLookupDeadline(core::ServiceRegistry& services);

}  // namespace qor::designblocks
