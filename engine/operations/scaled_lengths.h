// The lengths that a scale of a block multiplies: the frames of the block
// and of the blocks inside it (their sizes and their places), and the
// lengths their strokes, drop shadows and pages keep (widths, dashes,
// offsets, margins, grid spacings). The scale's factor is bounded by the
// largest of them, so that none goes beyond the floats a saved document
// holds. The frames are those of the scene the witness of `laidOut` proves
// laid out.
#pragma once

#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::operations {

// The largest magnitude among those lengths, at least 1 (a block without
// extent bounds its scale as one of a unit's does).
float largestScaledLength(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                          ecs::Entity block);

// The smallest side above 0 of the frames of the block and the blocks
// inside it; infinity where none has one.
float smallestFrameSide(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                        ecs::Entity block);

}  // namespace qor::operations
