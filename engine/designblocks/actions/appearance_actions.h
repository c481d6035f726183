// Block actions that attach fills and shapes to design blocks, the line
// look (a line shows its colour through its stroke and its thickness is both
// its height and its stroke width), and scaling every length of a block by
// one factor.
#pragma once

#include <utility>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::designblocks::DesignBlockActions {

// Makes `fill` the block's fill render block; the old one is disconnected,
// never destroyed. On a line, a solid colour moves into the stroke.
void setFill(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity fill);

// Makes `shape` the block's shape block, taking it away from every other
// block; a line shape gives the block the line look, another shape (but a
// vector path) ends it.
void setShape(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity shape, bool keepSize);

// Gives the block the line look.
void convertToLine(entities::SceneEntitiesService& entities, ecs::Entity block, bool keepSize);

// Line blocks only: the height follows a new stroke width.
void setStrokeWidth(entities::SceneEntitiesService& entities, ecs::Entity block, float width);
// Line blocks only: the stroke width follows a new height.
void syncLineStrokeWidth(entities::SceneEntitiesService& entities, ecs::Entity block, float height);
// Line blocks only: switches off an enabled fill that is not a solid colour.
void disableNonSolidLineFill(entities::SceneEntitiesService& entities, ecs::Entity block);
// Whether the block's fill is enabled, alive and not a solid colour.
bool hasEnabledNonSolidFill(entities::SceneEntitiesService& entities, ecs::Entity block);
// Absolute width and height of the Size, completed from the frame where
// they are not positive.
std::pair<float, float> getBlockSize(entities::SceneEntitiesService& entities, ecs::Entity block);

// Multiplies the absolute Position sides and Size dimensions, the margins,
// the stroke width and the drop shadow's offsets and blur radii by `factor`,
// then lets the block's type scale what it knows. A factor that is not a
// positive finite number changes nothing, and no value is scaled to a
// number that is not finite.
void applyUniformScaleToBlock(core::ServiceRegistry& services, ecs::Entity block, float factor);

}  // namespace qor::designblocks::DesignBlockActions
