// Resizing a croppable block from one of its handles so that its fill
// content stays where it is, and the width and height setters that use it
// for croppable blocks.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/types/value_types.h"

namespace qor::designblocks {
class DesignBlocksRegistry;
}

namespace qor::editor {

// Resizes the block as a drag of the handle at `handle` (relative to the
// frame: 0 left or top, 1 right or bottom, 0.5 middle) by `localDelta`
// (design units along the block's own axes), from the initial frame, crop
// and world matrix; the opposite edge stays in place. A shrinking size is
// held at the smaller of the current size and the larger of 0.1 design units
// and the setting blockScaleDownLimit converted from screen pixels through
// `worldToScreen`. Writes Size and, unless the block is placed relatively,
// Position in design units, and a crop that keeps the content where it was
// (zoomed about the fixed edge when the frame outgrows it); a ContentFillMode
// becomes Crop. With `roundToWholeUnits` sizes and positions are whole
// numbers; with `keepAspectRatio` the initial aspect ratio is kept. With
// `applyMovementConstraint` a block other than a page grows no further than
// its page's movement constraint allows. A degenerate frame or delta, or
// anything that would not be finite, changes nothing. The block's and its
// page's laid-out frames are read through `laidOut`.
void resizeBlock(designblocks::DesignBlocksRegistry& designBlocks, entities::MainEntitiesService& mainEntities,
                 entities::SceneEntitiesService& sceneEntities, const designblocks::LaidOutScene& laidOut,
                 ecs::Entity block, const glm::vec2& handle,
                 const designblocks::DesignBlockFrame& initialFrame, const types::Crop& initialCrop,
                 const glm::mat4& initialLocalToWorld, const glm::mat4& worldToScreen, const glm::vec2& localDelta,
                 bool roundToWholeUnits, bool keepAspectRatio, bool applyMovementConstraint);

}  // namespace qor::editor

namespace qor::layout {

// Sets the block's width. A croppable block whose fill mode is not Contain
// with `retainContainMode`, nor Cover with `retainCoverMode`, is resized by
// its right edge through editor::resizeBlock so that its content keeps its
// size and place, with the scale-down limit lowered to 0 during the call;
// every other block gets setWidth. A width that is not finite changes
// nothing. The frame the resize starts from is read through `laidOut`.
void resizeWidth(designblocks::DesignBlocksRegistry& registry, entities::MainEntitiesService& mainEntities,
                 entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                 ecs::Entity block, bool retainContainMode, bool retainCoverMode, float width);
// The same for the height, by the bottom edge, with setHeight as the plain
// path.
void resizeHeight(designblocks::DesignBlocksRegistry& registry, entities::MainEntitiesService& mainEntities,
                  entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                  ecs::Entity block, bool retainContainMode, bool retainCoverMode, float height);

}  // namespace qor::layout
