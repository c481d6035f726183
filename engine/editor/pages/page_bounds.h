// The visible pages with their world boxes, the overlap rules that decide
// which page a dragged block is over, and moving a block to another parent
// without moving it in the world: what re-parenting during a drag shares.
#pragma once

#include <vector>

#include "engine/designblocks/base/block_geometry.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/fwd.h"
#include "engine/entities/entities_fwd.h"

namespace qor::editor {

struct PageBounds {
  ecs::Entity page = ecs::nullEntity;
  float minX = 0.0f;
  float minY = 0.0f;
  float maxX = 0.0f;
  float maxY = 0.0f;
};

// The pages that are not hidden, the most recently created first.
std::vector<PageBounds> collectPages(const entities::SceneEntitiesService& entities);

// Whether the box overlaps (or touches) any of the pages.
bool overlapsAnyPage(const designblocks::BoundingBox& box, const std::vector<PageBounds>& pages);

// The first page the box overlaps or touches; null for none.
ecs::Entity findFirstOverlappedPage(const designblocks::BoundingBox& box, const std::vector<PageBounds>& pages);

// The page the box overlaps by the largest area (the earlier one on ties);
// null when none overlaps by any area.
ecs::Entity findPageWithLargestOverlap(const designblocks::BoundingBox& box, const std::vector<PageBounds>& pages);

// Attaches the block to the new parent, moved so that the point its
// Position names stays where it is in the world.
void reparentKeepingWorldPosition(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity oldParent,
                                  ecs::Entity newParent);

}  // namespace qor::editor
