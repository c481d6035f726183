// The hit geometry block types build for their blocks: the frame grown to a
// minimum on-screen size, the shape as the fill area when the fill shows,
// the stroke's outline widened to a minimum on-screen width, and the
// background colour's padded rectangle. Block types call it from their
// updateHitTestData with their own shape and outline choice.
#pragma once

#include <memory>
#include <utility>

#include <glm/mat4x4.hpp>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/model/hittest/hittest_components.h"

namespace qor::gfx {
class Path;
}

namespace qor::hittest {

// Screen pixels (over the pixel ratio) below which a block's area grows, and
// the thinnest stroke that is hit as drawn.
inline constexpr float kMinimumHitSize = 25.0f;
inline constexpr float kMinimumStrokeWidth = 6.0f;

// Builds the block's HitTestData and stores it (emplace or replace). A block
// with HitTestChildrenOnlyTag keeps what it has; one without a frame gets the
// empty data.
void generateHitTestData(entities::SceneEntitiesService& entities, ecs::Entity block,
                         std::shared_ptr<const gfx::Path> shapePath, bool showShapeOutline, bool includeStroke,
                         float minimumHitSize = kMinimumHitSize, float minimumStrokeWidth = kMinimumStrokeWidth);

// The area grown symmetrically on each axis whose on-screen extent under
// `world` (at the camera's pixel ratio and zoom) is below `minimumSize`;
// the flag is true when neither axis grew.
std::pair<HitTestArea, bool> growRegionToMinimumSize(const HitTestArea& area, const glm::mat4& world, float pixelRatio,
                                                     float zoomLevel, float minimumSize);

// The area grown as growRegionToMinimumSize grows it for the block as its
// scene's camera shows it; unchanged without a live camera or a world
// matrix.
HitTestArea growToMinimumSizeOnScreen(const entities::SceneEntitiesService& entities, ecs::Entity block,
                                      const HitTestArea& area, float minimumSize = kMinimumHitSize);

}  // namespace qor::hittest
