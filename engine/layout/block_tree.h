// Walks and measures of the block tree that the layout operations share:
// members of a block, bounding boxes of frames and the refit of a group's
// frame to its members.
#pragma once

#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/designblocks/components.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::layout::tree {

// Appends the block's children in list order, leaving out generated blocks;
// with `recursive` each child (generated ones included) is followed by its
// own collected descendants, depth first; with `skipHidden` nothing is
// appended for a hidden block, and hidden children are skipped with their
// subtrees. Cycles are not followed twice.
void collectChildren(ecs::Entity block, const entities::SceneEntitiesService& entities, bool recursive,
                     bool skipHidden, std::vector<ecs::Entity>& out);

// The axis-aligned bounds of the frame rectangle (0, 0)-(width, height),
// widened by the margin (left, top, right, bottom), mapped through `m`.
std::pair<glm::vec2, glm::vec2> transformFrameBounds(const glm::mat4& m, const designblocks::DesignBlockFrame& frame,
                                                     const glm::vec4& margin = glm::vec4(0.0f));

// The block's ancestors that are groups, nearest first.
std::vector<ecs::Entity> getGroupAncestors(ecs::Entity block, const entities::SceneEntitiesService& entities);

// Fits a group's or track's frame to the bounding box of its visible,
// non-generated direct members, measured in its own rotated and scaled
// axes; writes Position, Size and the frame only where they change, then
// recomputes its transforms. Without members the frame becomes 0 x 0 at its
// current origin. The block must carry LocalToParent.
void fitFrameToChildren(ecs::Entity block, entities::SceneEntitiesService& entities);

}  // namespace qor::layout::tree
