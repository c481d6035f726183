// Scaling a block as a whole about an anchor, and making a block fill its
// parent.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/up_to_date.h"

namespace qor::designblocks {
class DesignBlocksRegistry;
}

namespace qor::layout {

// Scales the block by `factor` about `anchor` (local coordinates: (0, 0) the
// frame's top-left, (width, height) its bottom-right), so that the anchor
// stays put: its children, its frame and the lengths its type keeps. With
// `scalePercentages` Percent sizes scale too; with `round` the position and
// the width are rounded to whole units. A factor that is not finite changes
// nothing, and so does a block without a frame; so does a scale that would
// take a position or an extent of the block or of a block inside it beyond
// the floats (all are worked out before any is written: a ScalePlan, which
// a caller that refuses such a scale asks first). The frames are those of
// the pass that `laidOut` views; without the view, as the pass in progress
// has laid them out so far (the systems' call).
void scale(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
           designblocks::DesignBlocksRegistry& registry, ecs::Entity block, const glm::vec2& anchor,
           bool scalePercentages, bool round, float factor);
void scale(entities::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& registry, ecs::Entity block,
           const glm::vec2& anchor, bool scalePercentages, bool round, float factor);

// Gives the block (a group: its members too) its parent's size at the
// parent's origin, without rotation or flip. The croppable blocks it
// resized are appended to `croppable`: their fills are refit
// (fitCropAfterFill) once the new sizes are laid out. False when no usable
// parent with a size or frame was found.
bool fillParent(const entities::UpToDate& fresh, entities::SceneEntitiesService& entities, ecs::Entity block,
                ecs::Entity parent, std::vector<ecs::Entity>& croppable);

// Refits the fill of a block that fillParent resized to its laid-out frame:
// the crop keeps the block's content fill mode, and a fill whose content
// size is not known yet (an image still loading) is shown in Cover.
void fitCropAfterFill(const entities::UpToDate& fresh, core::ServiceRegistry& services,
                      entities::SceneEntitiesService& entities, ecs::Entity block);

// Whether the block's fill can be cropped: never for a sticker; a block
// marked croppable without a fill; otherwise when its fill render block is
// live and marked croppable.
bool isCroppable(const entities::SceneEntitiesService& entities, ecs::Entity block);

}  // namespace qor::layout
