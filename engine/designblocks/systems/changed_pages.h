// The pages that a change of the block tree is confined to: each block the
// change names hangs below one of them now, or did when the per-frame block
// system's walk last reached it. A block of the change that hangs below the
// root scene elsewhere (the scene itself, its camera, a block not below a
// page) or below a page the last walk did not reach (a new page, one culled
// then) confines it to no pages: the whole tree is walked. A block that
// hangs below no root scene and was not reached (made, not attached yet;
// in another scene) adds no page: no walk reaches it.
#pragma once

#include <optional>
#include <vector>

#include "engine/ecs/entity.h"

namespace qor::ecs {
class Registry;
}

namespace qor::designblocks {

class DesignBlocksWalkTracker;
class PostLayoutChangeTracker;

// For the per-frame block walk.
std::optional<std::vector<ecs::Entity>> changedPages(const ecs::Registry& reg, const DesignBlocksWalkTracker& tracker,
                                                     ecs::Entity root, const std::vector<ecs::Entity>& changed);

// For the post-layout walk, where a fill or shape block out of the tree
// stands for the blocks it serves, and one that serves none and was not
// walked confines the change to no pages.
std::optional<std::vector<ecs::Entity>> changedPages(const ecs::Registry& reg, const PostLayoutChangeTracker& tracker,
                                                     ecs::Entity root, const std::vector<ecs::Entity>& changed);

// The child of `root` on the block's way up (the block itself when it is
// one); null when the way ends elsewhere. `isRoot` tells whether the block
// is `root`.
ecs::Entity topBelowRoot(const ecs::Registry& reg, ecs::Entity root, ecs::Entity block, bool& isRoot);

}  // namespace qor::designblocks
