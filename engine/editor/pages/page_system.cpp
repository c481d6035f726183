#include "engine/editor/pages/page_system.h"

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
bool unchangedSince(PageMemo& memo, const ecs::Registry& reg, const PageTreeWatch* watch, Entity page,
                    std::size_t childCount) {
  const auto* ref = reg.tryGet<db::PageRef>(page);
  const PageMemo now{watch != nullptr ? watch->treeChanges : 0, childCount, ref != nullptr ? ref->value : page,
                     reg.allOf<db::PageDecorationTag>(page)};
  if (watch != nullptr && memo.treeChanges == now.treeChanges && memo.childCount == now.childCount &&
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
  if (unchangedSince(memo, reg, watch, page, children->value.size())) return;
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
  return unchangedSince(scratch.walked[page], reg, watch, page, children != nullptr ? children->value.size() : 0);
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
  scratch.culling = generation;
  scratch.cullingOn = culling != nullptr;
}

}  // namespace qor::editor
