// Writes of a block's layout frame: one member of its Size or Position
// (only when it changes), a block's frame fitted to its visible children,
// and the first frame of a new group.
#pragma once

#include <cstdint>

#include "engine/designblocks/base/design_block.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::layout {
struct Position;
}  // namespace qor::layout

namespace qor::designblocks::DesignBlockUtils {

// Gives a new group a frame that encloses its visible children, giving
// children that were not laid out yet frames from their absolute position
// and size. False (and nothing changed) when a child has no frame and no
// absolute position and size, or when the group's reference ancestor has no
// world transform yet.
bool initializeGroupFrame(Entity group, SceneEntitiesService& entities);

}  // namespace qor::designblocks::DesignBlockUtils

namespace qor::editor {

enum class SizeMember : std::uint8_t { Width, Height };
enum class PositionMember : std::uint8_t { Left, Top, Right, Bottom };

// Fits the block's layout frame (Position, Size and DesignBlockFrame) to
// its visible children, keeping the children where they are in the world.
// Without children (or with non-finite bounds) the frame collapses to 0 x 0
// at the block's own origin.
void compensateChildTransforms(designblocks::Entity block, entities::SceneEntitiesService& entities);
// Writes one member of the block's Size (added when missing) and raises its
// update, unless it already holds that unit and value.
void setSizeValue(ecs::Registry& registry, designblocks::Entity block, SizeMember member, std::uint32_t unit,
                  float value);
// The same for one edge of the block's Position; returns the Position.
const layout::Position& setPositionValue(ecs::Registry& registry, designblocks::Entity block,
                                         PositionMember member, std::uint32_t unit, float value);

}  // namespace qor::editor
