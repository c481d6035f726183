#include "engine/editor/pages/page_system.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/editor/pages/page_tree_watch.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/viewport_culling_service.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using ecs::Entity;

// What a page's blocks were last given: while the block tree (by the
// watch's count of its changes), the page's own page and its decoration
// mark stay, they need nothing.
struct PageMemo {
  std::uint64_t treeChanges = 0;
  std::size_t childCount = 0;
  Entity page = ecs::nullEntity;
  bool decoration = false;
};

// The reusable work list and the pages' memos, on one entity of the main
// registry: `culled` for the direct children of pages out of view, `walked`
// for the whole trees of pages walked in view.
struct PageSystemScratch {
  // What the last pass found: the counts of the watch, and the culling's
  // generation (0 while every page is visible).
  std::uint64_t treeChanges = 0;
  std::uint64_t pageMarkChanges = 0;
  std::uint64_t culling = 0;
  bool cullingOn = false;
  // The watch's count at the last pass that walked every page: a memo
  // written before it is out of date.
  std::uint64_t epoch = 0;
  std::vector<Entity> queue;
  std::unordered_map<Entity, PageMemo> culled;
  std::unordered_map<Entity, PageMemo> walked;
};

// Written only when it changes: most passes find every block's page as it
// was, and a write wakes the page's listeners.
void givePage(ecs::Registry& reg, Entity child, Entity page) {
  if (const auto* ref = reg.tryGet<db::PageRef>(child); ref != nullptr && ref->value == page) return;
  reg.emplaceOrReplace<db::PageRef>(child, db::PageRef{page});
}

void markDecoration(ecs::Registry& reg, Entity child) {
  if (!reg.allOf<db::PageDecorationTag>(child)) reg.emplace<db::PageDecorationTag>(child);
}

// Whether nothing that decides what the page's blocks are given changed
// since `memo` was written (never without a watch); writes the memo anew
// otherwise.
// A memo written since the last walk of every page holds: the changes
// since touched other pages.
bool unchangedSince(PageMemo& memo, const ecs::Registry& reg, const PageTreeWatch* watch, Entity page,
                    std::size_t childCount, std::uint64_t epoch) {
  const auto* ref = reg.tryGet<db::PageRef>(page);
  const PageMemo now{watch != nullptr ? watch->treeChanges : 0, childCount, ref != nullptr ? ref->value : page,
                     reg.allOf<db::PageDecorationTag>(page)};
  if (watch != nullptr && memo.treeChanges >= epoch && memo.childCount == now.childCount &&
      memo.page == now.page && memo.decoration == now.decoration) {
    return true;
  }
  memo = now;
  return false;
}

// A culled page: only its direct children are brought up to date, and only
// when the tree, its page or its mark changed since the last time (every
// time without a watch).
void updateDirectChildren(ecs::Registry& reg, PageSystemScratch& scratch, const PageTreeWatch* watch, Entity page) {
  const auto* children = reg.tryGet<scene::Children>(page);
  if (children == nullptr) return;
  PageMemo& memo = scratch.culled[page];
  if (unchangedSince(memo, reg, watch, page, children->value.size(), scratch.epoch)) return;
  const std::vector<Entity> list = children->value;
  for (const Entity c : list) {
    if (!reg.valid(c)) continue;
    givePage(reg, c, memo.page);
    if (memo.decoration) markDecoration(reg, c);
  }
}

// A page in view is walked again only when the tree, its page or its mark
// changed since its last walk (always without a watch).
bool walkedUnchanged(const ecs::Registry& reg, PageSystemScratch& scratch, const PageTreeWatch* watch,
                     Entity page) {
  const auto* children = reg.tryGet<scene::Children>(page);
  return unchangedSince(scratch.walked[page], reg, watch, page, children != nullptr ? children->value.size() : 0,
                        scratch.epoch);
}

void visitRoot(ecs::Registry& reg, PageSystemScratch& scratch, const PageTreeWatch* watch, Entity root,
               const viewport::ViewportCullingService* culling) {
  std::vector<Entity>& queue = scratch.queue;
  queue.clear();
  queue.push_back(root);
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const Entity node = queue[i];
    const auto* children = reg.tryGet<scene::Children>(node);
    if (children == nullptr || children->value.empty()) continue;
    const bool isPage = reg.allOf<db::PageTag>(node);
    const auto* ref = reg.tryGet<db::PageRef>(node);
    const bool hasRef = ref != nullptr;
    const Entity nodeRef = hasRef ? ref->value : ecs::nullEntity;
    const bool decoration = reg.allOf<db::PageDecorationTag>(node);
    const std::vector<Entity> list = children->value;
    for (const Entity child : list) {
      if (!reg.valid(child)) continue;
      if (isPage && !hasRef) {
        givePage(reg, child, node);
      } else if (hasRef) {
        givePage(reg, child, nodeRef);
      }
      if (decoration) markDecoration(reg, child);
      if (reg.allOf<db::PageTag>(child)) {
        if (culling != nullptr && !culling->isVisible(child)) {
          updateDirectChildren(reg, scratch, watch, child);
          continue;
        }
        if (walkedUnchanged(reg, scratch, watch, child)) continue;
      }
      queue.push_back(child);
    }
  }
}

// The pages in view that the changed blocks hang below (a page right
// below a tree's root), into `pages`; false when one of them hangs
// elsewhere in a tree (a root, a block right below one that is no page)
// or is a root itself. A block that is gone is reached by no walk: the
// list of children that named it, if it changed, names its page.
bool changedPages(const ecs::Registry& reg, const std::vector<Entity>& blocks,
                  const viewport::ViewportCullingService* culling, std::vector<Entity>& pages) {
  for (const Entity block : blocks) {
    if (!reg.valid(block)) continue;
    Entity below = ecs::nullEntity;
    Entity at = block;
    for (std::size_t steps = reg.alive() + 1; steps > 0; --steps) {
      const auto* parent = reg.tryGet<scene::Parent>(at);
      if (parent == nullptr || !reg.valid(parent->value)) break;
      below = at;
      at = parent->value;
    }
    if (below == ecs::nullEntity) {
      // No walk reaches a block of no tree; a root is walked from.
      const auto* children = reg.tryGet<scene::Children>(block);
      if (children != nullptr && !children->value.empty()) return false;
      continue;
    }
    if (reg.allOf<scene::Parent>(at) || !reg.allOf<db::PageTag>(below)) return false;
    if (culling != nullptr && !culling->isVisible(below)) return false;
    if (std::find(pages.begin(), pages.end(), below) == pages.end()) pages.push_back(below);
  }
  return true;
}

// Of the blocks whose page or mark changed, the pages right below a
// tree's root whose own page or mark changed since their last walk, into
// `pages` (their memos written anew): a walk of every page walks them
// again, and no others for those changes. False when one of them is a root
// (its changes reach the pages below it) or a page out of view.
bool markedPages(const ecs::Registry& reg, PageSystemScratch& scratch, const PageTreeWatch& watch,
                 const viewport::ViewportCullingService* culling, std::vector<Entity>& pages) {
  for (const Entity block : watch.pageMarkedBlocks) {
    if (!reg.valid(block)) continue;
    const auto* parent = reg.tryGet<scene::Parent>(block);
    if (parent == nullptr) {
      const auto* children = reg.tryGet<scene::Children>(block);
      if (children != nullptr && !children->value.empty()) return false;
      continue;
    }
    if (!reg.valid(parent->value) || reg.allOf<scene::Parent>(parent->value)) continue;
    if (!reg.allOf<db::PageTag>(block)) continue;
    if (culling != nullptr && !culling->isVisible(block)) return false;
    if (std::find(pages.begin(), pages.end(), block) != pages.end()) continue;
    if (!walkedUnchanged(reg, scratch, &watch, block)) pages.push_back(block);
  }
  return true;
}

}  // namespace

void PageSystem::update(core::ServiceRegistry& registry) const {
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  auto& scratchStorage = main.storage<PageSystemScratch>();
  if (scratchStorage.empty()) main.emplace<PageSystemScratch>(main.create());
  PageSystemScratch& scratch = main.get<PageSystemScratch>(scratchStorage.at(scratchStorage.size() - 1));
  const auto* culling = registry.getService<viewport::ViewportCullingService>();
  if (culling != nullptr && culling->allVisible) culling = nullptr;
  entities::ComponentEventsMute mute(scene);
  auto& reg = scene.registry;
  PageTreeWatch* watch = registry.getService<PageTreeWatch>();
  if (watch != nullptr) watch->connect(reg);
  // Nothing that the walk reads changed since the last pass: every block
  // has its page and mark.
  const std::uint64_t tree = watch != nullptr ? watch->treeChanges : 0;
  const std::uint64_t generation = culling != nullptr ? culling->generation : 0;
  if (watch != nullptr && scratch.treeChanges == tree && scratch.pageMarkChanges == watch->pageMarkChanges &&
      scratch.culling == generation && scratch.cullingOn == (culling != nullptr)) {
    return;
  }
  // Changes within pages in view, with the view and the marks as the last
  // pass left them: only those pages are walked again.
  std::vector<Entity> pages;
  const bool sameView = scratch.culling == generation && scratch.cullingOn == (culling != nullptr);
  if (watch != nullptr && sameView && !watch->manyTreeChanges && !watch->manyPageMarks &&
      changedPages(reg, watch->treeChangedBlocks, culling, pages) &&
      markedPages(reg, scratch, *watch, culling, pages)) {
    watch->treeChangedBlocks.clear();
    // Every memo counts as out of date within those pages (pages in them
    // among them); the others hold.
    const std::uint64_t epoch = scratch.epoch;
    scratch.epoch = tree + 1;
    for (const Entity page : pages) {
      walkedUnchanged(reg, scratch, watch, page);
      visitRoot(reg, scratch, watch, page, culling);
    }
    scratch.epoch = epoch;
    scratch.treeChanges = tree;
    scratch.pageMarkChanges = watch->pageMarkChanges;
    // The marks as the walk left them.
    watch->pageMarkedBlocks.clear();
    return;
  }
  if (watch != nullptr) {
    watch->treeChangedBlocks.clear();
    watch->manyTreeChanges = false;
  }
  scratch.epoch = tree;
  // Copied: the walk's writes may lead a listener to change the tree.
  const std::vector<Entity> roots = watch != nullptr ? watch->roots() : findTreeRoots(reg);
  // Memos of pages that are gone, and culled memos of pages in view, are
  // dropped.
  std::erase_if(scratch.culled, [&](const auto& entry) {
    return !reg.valid(entry.first) || culling == nullptr || culling->isVisible(entry.first);
  });
  std::erase_if(scratch.walked, [&](const auto& entry) { return !reg.valid(entry.first); });
  for (const Entity root : roots) {
    if (reg.valid(root)) visitRoot(reg, scratch, watch, root, culling);
  }
  // The tree as it was before the walk (a change during it is walked next
  // time); the marks as the walk left them.
  scratch.treeChanges = tree;
  scratch.pageMarkChanges = watch != nullptr ? watch->pageMarkChanges : 0;
  if (watch != nullptr) {
    watch->pageMarkedBlocks.clear();
    watch->manyPageMarks = false;
  }
  scratch.culling = generation;
  scratch.cullingOn = culling != nullptr;
}

}  // namespace qor::editor
