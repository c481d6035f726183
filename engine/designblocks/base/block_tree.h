// Walks of the block tree that the layout operations share: the group and
// track check, members of a block and the refit of a group's frame to its
// members. Frame bounds and group ancestors come from DesignBlockUtils.
#pragma once

#include <vector>

#include "engine/ecs/fwd.h"
#include "engine/entities/entities_fwd.h"

namespace qor::layout::tree {

class ContentHulls;

// Whether the block is a group or a track: blocks whose frame follows
// their members.
bool isGroupOrTrack(const ecs::Registry& registry, ecs::Entity block);

// Appends the block's children in list order, leaving out generated blocks;
// with `recursive` each child (generated ones included) is followed by its
// own collected descendants, depth first; with `skipHidden` nothing is
// appended for a hidden block, and hidden children are skipped with their
// subtrees. Cycles are not followed twice.
void collectChildren(ecs::Entity block, const entities::SceneEntitiesService& entities, bool recursive,
                     bool skipHidden, std::vector<ecs::Entity>& out);

// Fits a group's or track's frame to the bounding box of its visible,
// non-generated direct members, measured in its own rotated and scaled
// axes; writes Position, Size and the frame only where they change, then
// recomputes its transforms. Without members, or with extents that are no
// finite floats once measured or placed, the frame becomes 0 x 0 at its
// current origin. The block must carry LocalToParent; `reference` is its
// reference ancestor (scene::findReferenceAncestor), which its world
// transform follows. With `hulls`, a member that is a group or track turned
// against the block is measured by the hull of what it holds instead of its
// frame (worked out once a pass, kept in `hulls`), where every point of it
// is finite and in the plane; the pass refits nested groups first.
void fitFrameToChildren(ecs::Entity block, entities::SceneEntitiesService& entities, ecs::Entity reference,
                        ContentHulls* hulls = nullptr);

}  // namespace qor::layout::tree
