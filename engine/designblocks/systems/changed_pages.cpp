/*
 * Narrows a list of changed blocks to the pages that need walking again. For each block it climbs
 * the parent links to the present page and asks the tracker for the page noted at the last walk,
 * so a move between pages yields both. An empty list means no page needs it, while nullopt means
 * the change cannot be confined; callers must keep the two apart.
 */
#include "engine/designblocks/systems/changed_pages.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "engine/designblocks/systems/design_blocks_walk_tracker.h"
#include "engine/designblocks/systems/post_layout_change_tracker.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

// Climbs with `below` trailing one step behind `at`: for a text in page P under the root, `below`
// is the text, then P, and P is returned once `at` is the root. For the root itself the result is
// null too, so callers check `isRoot` first.
ecs::Entity topBelowRoot(const ecs::Registry& reg, ecs::Entity root, ecs::Entity block, bool& isRoot) {
  isRoot = block == root;
  ecs::Entity below = ecs::nullEntity;
  ecs::Entity at = block;
  // The step limit ends the climb if the parent links form a cycle that misses the root.
  for (std::size_t steps = reg.alive() + 1; steps > 0 && reg.valid(at); --steps) {
    if (at == root) return below;
    const auto* parent = std::as_const(reg).tryGet<scene::Parent>(at);
    if (parent == nullptr) return ecs::nullEntity;
    below = at;
    at = parent->value;
  }
  return ecs::nullEntity;
}

namespace {

// Whether the last walk reached `page`, a page hanging right below the root.
bool walkedPage(const ecs::Registry& reg, const DesignBlocksWalkTracker& tracker, ecs::Entity page) {
  // A page directly below the root is its own anchor; any other anchor means the last walk found
  // it elsewhere.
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
    // A destroyed block has no present place, so only its noted page counts.
    const ecs::Entity now = reg.valid(block) ? topBelowRoot(reg, root, block, isRoot) : ecs::nullEntity;
    if (isRoot) return std::nullopt;
    if (now != ecs::nullEntity && !add(now)) return std::nullopt;
    // A block moved from page A to page B adds B, then A. If A has since been destroyed, `add`
    // fails and the change is not confined.
    const ecs::Entity then = tracker.anchorOf(block);
    if (then != ecs::nullEntity && then != now && !add(then)) return std::nullopt;
  }
  return pages;
}

namespace {

// Adds the pages the block is confined to: the one it hangs below now and
// the one the last walk found it below; false when it is confined to none.
bool addPostLayoutPages(const ecs::Registry& reg, const PostLayoutChangeTracker& tracker, ecs::Entity root,
                        ecs::Entity block, std::vector<ecs::Entity>& pages) {
  const auto add = [&](ecs::Entity page) {
    // The tracker is asked only about live pages, and the record must name the page itself.
    const auto* walked = reg.valid(page) && reg.allOf<PageTag>(page) ? tracker.walked(page) : nullptr;
    if (walked == nullptr || walked->page != page) return false;
    if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
    return true;
  };
  bool isRoot = false;
  const ecs::Entity now = reg.valid(block) ? topBelowRoot(reg, root, block, isRoot) : ecs::nullEntity;
  if (isRoot) return false;
  if (now != ecs::nullEntity && !add(now)) return false;
  const auto* walked = tracker.walked(block);
  if (walked != nullptr && walked->page != now && !add(walked->page)) return false;
  // Done if either place gave a page. A destroyed block that was never walked also ends here,
  // adding nothing.
  if (now != ecs::nullEntity || walked != nullptr || !reg.valid(block)) return true;
  // Out of the tree and not walked: a fill or shape block stands for the
  // blocks it serves.
  const auto* served = std::as_const(reg).tryGet<RenderBlockConnections>(block);
  if (served == nullptr) return false;
  for (const ecs::Entity owner : served->connections) {
    if (!reg.valid(owner)) continue;
    // `isRoot` is set afresh by each call, so it speaks for this owner only.
    const ecs::Entity ownerNow = topBelowRoot(reg, root, owner, isRoot);
    if (isRoot || (ownerNow != ecs::nullEntity && !add(ownerNow))) return false;
    const auto* ownerWalked = tracker.walked(owner);
    // Owners count at both places as well, and a single one that cannot be confined fails the
    // whole block.
    if (ownerWalked != nullptr && ownerWalked->page != ownerNow && !add(ownerWalked->page)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<ecs::Entity>> changedPages(const ecs::Registry& reg, const PostLayoutChangeTracker& tracker,
                                                     ecs::Entity root, const std::vector<ecs::Entity>& changed) {
  std::vector<ecs::Entity> pages;
  for (const ecs::Entity block : changed) {
    // One failing block discards the pages gathered so far.
    if (!addPostLayoutPages(reg, tracker, root, block, pages)) return std::nullopt;
  }
  return pages;
}

}  // namespace qor::designblocks
