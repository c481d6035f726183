// Moving and sizing blocks between frames: these write Position and Size
// only (adding them with their defaults when missing); the layout systems
// derive frames and transforms on the next update. Each operation does
// nothing for a block that is not a live entity, and a number that is not
// finite is never stored: such a call leaves the block as it is.
#pragma once

#include <span>

#include <glm/vec2.hpp>

#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/model/layout/layout_components.h"

namespace qor::layout {

// Sets the left (top) offset; the opposite edge becomes Undefined. On a
// group with a Position the members move instead by the difference (moveBy,
// with the view given; without one, as the pass in progress has laid the
// scene out so far, which a block that is no group never reads), and the
// group's own edge takes the value until the next update derives it from
// the members again.
void setPositionX(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                  ecs::Entity block, float x);
void setPositionY(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                  ecs::Entity block, float y);
void setPositionX(entities::SceneEntitiesService& entities, ecs::Entity block, float x);
void setPositionY(entities::SceneEntitiesService& entities, ecs::Entity block, float y);

// Shifts the block's design-unit edges by the offset (in the space of its
// Position); a group or track passes the move to its members. With `round`
// each new edge is rounded to a whole number; an edge that the move would
// take beyond the largest float stays. A Percent edge becomes
// design units of the reference ancestor's laid-out frame; without the
// view, as the pass in progress has laid it out so far (the systems' call).
void moveBy(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
            const glm::vec<2, float>& offset, bool round);
void moveBy(entities::SceneEntitiesService& entities, ecs::Entity block, const glm::vec<2, float>& offset, bool round);
// Moves a block that is no group or track by each of the offsets in turn,
// as that many moveBy calls would move it, with one write of its Position.
void moveLeafByEach(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                    ecs::Entity block, std::span<const glm::vec2> offsets, bool round);
// Whether moveBy with the offset would take no edge it shifts (of the block,
// or of each member of a group or track) beyond the largest float: such an
// edge would stay, and the members of a group would part.
bool movesWithinFloats(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                       ecs::Entity block, const glm::vec<2, float>& offset);

// Sets one dimension: a DesignUnit or Percent value keeps its unit, an
// Undefined or Auto one becomes design units. setHeight keeps a line's
// stroke width equal to its height.
void setWidth(entities::SceneEntitiesService& entities, ecs::Entity block, float width);
void setHeight(entities::SceneEntitiesService& entities, ecs::Entity block, float height);

// Sets the unit of one dimension without converting its number (Auto resets
// it to {Auto, 0}). A unit outside the enumeration is refused.
void setWidthMode(entities::SceneEntitiesService& entities, ecs::Entity block, LayoutUnit unit);
void setHeightMode(entities::SceneEntitiesService& entities, ecs::Entity block, LayoutUnit unit);

}  // namespace qor::layout
