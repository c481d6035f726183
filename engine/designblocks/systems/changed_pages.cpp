#include "engine/designblocks/systems/changed_pages.h"

#include <algorithm>
#include <cstddef>

#include "engine/designblocks/systems/design_blocks_walk_tracker.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

namespace {

// The child of `root` on the block's way up: the block itself when it is
// one; null when the way ends elsewhere (the block is `root`, or hangs
// below no root scene).
ecs::Entity topBelow(const ecs::Registry& reg, ecs::Entity root, ecs::Entity block, bool& isRoot) {
  isRoot = block == root;
  ecs::Entity below = ecs::nullEntity;
  ecs::Entity at = block;
  for (std::size_t steps = reg.alive() + 1; steps > 0 && reg.valid(at); --steps) {
    if (at == root) return below;
    const auto* parent = reg.tryGet<scene::Parent>(at);
    if (parent == nullptr) return ecs::nullEntity;
    below = at;
    at = parent->value;
  }
  return ecs::nullEntity;
}

// Whether the last walk reached `page`, a page hanging right below the root.
bool walkedPage(const ecs::Registry& reg, const DesignBlocksWalkTracker& tracker, ecs::Entity page) {
  return reg.valid(page) && reg.allOf<PageTag>(page) && tracker.reached(page) && tracker.anchorOf(page) == page;
}

}  // namespace

std::optional<std::vector<ecs::Entity>> changedPages(const ecs::Registry& reg, const DesignBlocksWalkTracker& tracker,
                                                     ecs::Entity root, const std::vector<ecs::Entity>& changed) {
  std::vector<ecs::Entity> pages;
  const auto add = [&](ecs::Entity page) {
    if (!walkedPage(reg, tracker, page)) return false;
    if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
    return true;
  };
  for (const ecs::Entity block : changed) {
    bool isRoot = false;
    const ecs::Entity now = reg.valid(block) ? topBelow(reg, root, block, isRoot) : ecs::nullEntity;
    if (isRoot) return std::nullopt;
    if (now != ecs::nullEntity && !add(now)) return std::nullopt;
    const ecs::Entity then = tracker.anchorOf(block);
    if (then != ecs::nullEntity && then != now && !add(then)) return std::nullopt;
  }
  return pages;
}

}  // namespace qor::designblocks
