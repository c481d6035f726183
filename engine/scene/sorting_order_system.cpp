/*
 * Numbers the blocks of each scene depth first over an explicit stack, and skips as much of that
 * work as it can. A pass first compares the tracker's changes and the pages in view with what the
 * scratch remembers: no change ends it, recorded changes go to numberChangedPages, and whatever
 * that cannot settle falls through to the full walk. The walk refills the scratch and ends in
 * noteNumbering, which gets the same scratch that numberChangedPages reads on a later pass.
 */
#include "engine/scene/sorting_order_system.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/scene/sorting_order.h"
#include "engine/scene/sorting_order_change_tracker.h"
#include "engine/scene/sorting_order_pages.h"
#include "engine/scene/sorting_order_scratch.h"

namespace qor::scene {

namespace {

// Holds the scene entities service's systemUpdateActive for the time of a
// pass, also when the pass is left by an exception.
class SystemUpdateScope {
 public:
  explicit SystemUpdateScope(entities::SceneEntitiesService& entities) : entities_(entities) {
    entities_.systemUpdateActive = true;
  }
  // Writes false rather than the value found at the start, so two scopes must not overlap: the
  // inner one would clear the flag for the outer. In update the scope of the partial pass closes
  // before the full walk opens its own.
  ~SystemUpdateScope() { entities_.systemUpdateActive = false; }
  SystemUpdateScope(const SystemUpdateScope&) = delete;
  SystemUpdateScope& operator=(const SystemUpdateScope&) = delete;

 private:
  entities::SceneEntitiesService& entities_;
};

// The scratch lives on an entity of the main registry, not of the scene registry, and is created
// on the first pass. Later passes find the same one, which is how the last view and numbering
// carry over.
SortingOrderScratch& scratchOf(ecs::Registry& main) {
  if (const auto* storage = main.findStorage<SortingOrderScratch>(); storage != nullptr && !storage->empty()) {
    return main.get<SortingOrderScratch>(*storage->begin());
  }
  const ecs::Entity holder = main.create();
  return main.emplace<SortingOrderScratch>(holder);
}

}  // namespace

void SortingOrderSystem::update(core::ServiceRegistry& services) const {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  SortingOrderScratch& scratch = scratchOf(services.get<entities::MainEntitiesService>().registry);
  // With culling on, the subtrees of pages out of view are not numbered.
  const auto* culling = services.getService<viewport::ViewportCullingService>();
  const bool culled = culling != nullptr && !culling->allVisible;
  // The short-circuit matters: culling may be null, and it is read here only when culled is true.
  const bool viewChanged = culled != scratch.culled || (culled && culling->visibleEntities != scratch.visiblePages);
  // Without the tracker (a registry set up without it), every pass numbers.
  auto* tracker = services.getService<SortingOrderChangeTracker>();
  if (tracker != nullptr) {
    tracker->connect(registry);
    if (!tracker->changed && !viewChanged) {
      bool numbered = tracker->changes.empty();
      if (!numbered) {
        // Until the pages are numbered: a pass left by an exception leaves
        // the whole scene to number.
        tracker->changed = true;
        const SystemUpdateScope active(entities);
        // A false result leaves changed set, drops the collected changes below and goes on to the
        // full walk in the same update.
        numbered = numberChangedPages(registry, scratch, *tracker);
        tracker->changed = !numbered;
      }
      tracker->clearChanges();
      if (numbered) return;
    }
    tracker->clearChanges();
  }
  scratch.culled = culled;
  if (culled) {
    scratch.visiblePages = culling->visibleEntities;
  } else {
    scratch.visiblePages.clear();
  }
  const auto* sceneTags = registry.findStorage<SceneTag>();
  if (sceneTags == nullptr) return;
  const SystemUpdateScope active(entities);
  const std::vector<ecs::Entity> scenes(sceneTags->begin(), sceneTags->end());
  scratch.scene = scenes.size() == 1 ? scenes[0] : ecs::nullEntity;
  scratch.deferred = false;
  scratch.total = 0;
  scratch.numbered.reset();
  for (const ecs::Entity sceneEntity : scenes) {
    auto& stack = scratch.stack;
    stack.clear();
    const auto* sceneChildren = std::as_const(registry).tryGet<Children>(sceneEntity);
    if (sceneChildren == nullptr) continue;
    // Reversed, because the stack is popped from its back: the first child must lie last to be
    // numbered first.
    stack.assign(sceneChildren->value.rbegin(), sceneChildren->value.rend());
    std::int32_t n = 0;
    while (!stack.empty()) {
      const ecs::Entity e = stack.back();
      stack.pop_back();
      registry.getOrEmplace<GlobalSortingOrder>(e);
      // Straight into the storage: renumbering raises no update signal.
      registry.get<GlobalSortingOrder>(e).value = n++;
      mark(scratch.numbered, e);
      // Leaves after the page took its number but before its children are pushed, so the hidden
      // subtree uses up no numbers.
      if (culled && registry.allOf<designblocks::PageTag>(e) && !culling->isVisible(e)) continue;
      const auto* children = std::as_const(registry).tryGet<Children>(e);
      if (children == nullptr) continue;
      scratch.topChildren.clear();
      scratch.bottomChildren.clear();
      for (auto it = children->value.rbegin(); it != children->value.rend(); ++it) {
        const auto* common = std::as_const(registry).tryGet<designblocks::CommonDesignBlockProps>(*it);
        if (common != nullptr && common->alwaysOnTop) {
          scratch.topChildren.push_back(*it);
        } else if (common != nullptr && common->alwaysOnBottom) {
          scratch.bottomChildren.push_back(*it);
        } else {
          stack.push_back(*it);
        }
      }
      if (!scratch.topChildren.empty()) scratch.deferred = true;
      // The front of the stack is popped last, the back next. With X waiting and children A, T
      // (top), B, Z (bottom), the stack becomes T, X, B, A, Z and is numbered Z, A, B, X, T.
      stack.insert(stack.begin(), scratch.topChildren.begin(), scratch.topChildren.end());
      stack.insert(stack.end(), scratch.bottomChildren.begin(), scratch.bottomChildren.end());
    }
    scratch.total = n;
  }
  noteNumbering(registry, scratch);
  if (tracker != nullptr) tracker->changed = false;
}

}  // namespace qor::scene
