#include "engine/scene/sorting_order_system.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/systems/changed_pages.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/scene/sorting_order.h"
#include "engine/scene/sorting_order_change_tracker.h"

namespace qor::scene {

namespace {

// The system's work lists, kept on an entity of the engine-global registry
// so that they keep their capacity from pass to pass. Their contents mean
// nothing between passes.
struct SortingOrderScratch {
  std::vector<ecs::Entity> stack;           // back: the next entity to number
  std::vector<ecs::Entity> topChildren;     // always-on-top children of the current parent
  std::vector<ecs::Entity> bottomChildren;  // always-on-bottom children of the current parent
  // The pages in view when the blocks were last numbered with culling on;
  // a change of them asks for a new numbering.
  bool culled = false;
  std::vector<ecs::Entity> visiblePages;
  // What the last numbering left, for numbering one page again: the scene
  // it numbered when it was the only one (else null), how many blocks it
  // numbered, whether it deferred always-on-top ones, and the blocks it
  // numbered by entity index.
  ecs::Entity scene = ecs::nullEntity;
  std::int32_t total = 0;
  bool deferred = false;
  std::vector<ecs::Entity> numbered;
  // One page's blocks in their order, and their marks by entity index.
  std::vector<ecs::Entity> fresh;
  std::vector<ecs::Entity> freshMarks;
};

void mark(std::vector<ecs::Entity>& marks, ecs::Entity e) {
  const std::uint32_t index = ecs::entityIndex(e);
  if (index >= marks.size()) marks.resize(std::max<std::size_t>(index + 1, marks.size() * 2), ecs::nullEntity);
  marks[index] = e;
}

bool marked(const std::vector<ecs::Entity>& marks, ecs::Entity e) {
  const std::uint32_t index = ecs::entityIndex(e);
  return index < marks.size() && marks[index] == e;
}

void unmark(std::vector<ecs::Entity>& marks, ecs::Entity e) {
  const std::uint32_t index = ecs::entityIndex(e);
  if (index < marks.size() && marks[index] == e) marks[index] = ecs::nullEntity;
}

// Holds the scene entities service's systemUpdateActive for the time of a
// pass, also when the pass is left by an exception.
class SystemUpdateScope {
 public:
  explicit SystemUpdateScope(entities::SceneEntitiesService& entities) : entities_(entities) {
    entities_.systemUpdateActive = true;
  }
  ~SystemUpdateScope() { entities_.systemUpdateActive = false; }
  SystemUpdateScope(const SystemUpdateScope&) = delete;
  SystemUpdateScope& operator=(const SystemUpdateScope&) = delete;

 private:
  entities::SceneEntitiesService& entities_;
};

SortingOrderScratch& scratchOf(ecs::Registry& main) {
  if (const auto* storage = main.findStorage<SortingOrderScratch>(); storage != nullptr && !storage->empty()) {
    return main.get<SortingOrderScratch>(*storage->begin());
  }
  const ecs::Entity holder = main.create();
  return main.emplace<SortingOrderScratch>(holder);
}

// The page's blocks in the order of a numbering, into scratch.fresh; false
// when one of them is always on top (deferred behind the scene's blocks).
bool orderOfPage(const ecs::Registry& registry, SortingOrderScratch& scratch, ecs::Entity page) {
  scratch.fresh.clear();
  auto& stack = scratch.stack;
  stack.assign(1, page);
  while (!stack.empty()) {
    const ecs::Entity e = stack.back();
    stack.pop_back();
    scratch.fresh.push_back(e);
    const auto* children = registry.tryGet<Children>(e);
    if (children == nullptr) continue;
    scratch.bottomChildren.clear();
    for (auto it = children->value.rbegin(); it != children->value.rend(); ++it) {
      const auto* common = registry.tryGet<designblocks::CommonDesignBlockProps>(*it);
      if (common != nullptr && common->alwaysOnTop) return false;
      if (common != nullptr && common->alwaysOnBottom) {
        scratch.bottomChildren.push_back(*it);
      } else {
        stack.push_back(*it);
      }
    }
    stack.insert(stack.end(), scratch.bottomChildren.begin(), scratch.bottomChildren.end());
  }
  return true;
}

// The one page the changes are confined to, when there is one (null when
// they changed nothing a numbering reaches); false when they are confined
// to no single page the last numbering numbered.
bool changedPage(const ecs::Registry& registry, const SortingOrderScratch& scratch,
                 const std::vector<ecs::Entity>& changes, ecs::Entity& page) {
  page = ecs::nullEntity;
  for (const ecs::Entity e : changes) {
    bool isScene = false;
    const ecs::Entity below = designblocks::topBelowRoot(registry, scratch.scene, e, isScene);
    if (isScene) return false;
    // Out of the scene's tree: no numbering reaches it; one the last
    // numbering reached left it, from a page that cannot be told.
    if (below == ecs::nullEntity) {
      if (marked(scratch.numbered, e)) return false;
      continue;
    }
    if (page != ecs::nullEntity && below != page) return false;
    page = below;
  }
  return page == ecs::nullEntity || marked(scratch.numbered, page);
}

// Moves every number from `end` on by `shift`.
void shiftFrom(ecs::Storage<GlobalSortingOrder>& storage, std::int32_t end, std::int32_t shift) {
  if (shift == 0) return;
  constexpr std::size_t kPage = ecs::Storage<GlobalSortingOrder>::kPageSize;
  const std::size_t size = storage.size();
  for (std::size_t first = 0; first < size; first += kPage) {
    const std::size_t count = std::min(kPage, size - first);
    const GlobalSortingOrder* values = std::as_const(storage).pageData(first / kPage);
    if (std::none_of(values, values + count, [end](const GlobalSortingOrder& o) { return o.value >= end; })) continue;
    GlobalSortingOrder* writable = storage.pageData(first / kPage);
    for (std::size_t i = 0; i < count; ++i) {
      if (writable[i].value >= end) writable[i].value += shift;
    }
  }
}

// Moves the numbers from `end` on of the blocks the last numbering
// numbered, but those of the page's blocks, by `shift`; a block of the
// page's old numbers not among them left the page (it keeps its number, as
// after a numbering of the whole scene).
void shiftOthers(ecs::Storage<GlobalSortingOrder>& storage, SortingOrderScratch& scratch, std::int32_t start,
                 std::int32_t end, std::int32_t shift) {
  for (const ecs::Entity e : scratch.fresh) mark(scratch.freshMarks, e);
  for (std::size_t pos = 0; pos < storage.size(); ++pos) {
    const ecs::Entity e = storage.at(pos);
    if (marked(scratch.freshMarks, e) || !marked(scratch.numbered, e)) continue;
    const std::int32_t value = std::as_const(storage).valueRef(pos).value;
    if (value >= end) {
      if (shift != 0) storage.valueRef(pos).value = value + shift;
    } else if (value >= start) {
      unmark(scratch.numbered, e);
    }
  }
  for (const ecs::Entity e : scratch.fresh) unmark(scratch.freshMarks, e);
}

// Numbers again the one page the changes are confined to, as a numbering
// of the whole scene would, and moves the blocks after it by as many as it
// gained or lost; false when that cannot be told (more than one scene, a
// page out of view, always-on-top blocks, changes beyond one page).
bool numberChangedPage(entities::SceneEntitiesService& entities, SortingOrderScratch& scratch,
                       const std::vector<ecs::Entity>& changes) {
  auto& registry = entities.registry;
  if (scratch.culled || scratch.deferred || !registry.valid(scratch.scene)) return false;
  const auto* scenes = registry.findStorage<SceneTag>();
  if (scenes == nullptr || scenes->size() != 1 || scenes->at(0) != scratch.scene) return false;
  ecs::Entity page = ecs::nullEntity;
  if (!changedPage(registry, scratch, changes, page)) return false;
  if (page == ecs::nullEntity) return true;
  const auto& pages = registry.get<Children>(scratch.scene).value;
  const auto at = std::find(pages.begin(), pages.end(), page);
  if (at == pages.end()) return false;
  const auto* orders = registry.findStorage<GlobalSortingOrder>();
  const auto* first = registry.tryGet<GlobalSortingOrder>(page);
  if (orders == nullptr || first == nullptr) return false;
  const std::int32_t start = first->value;
  std::int32_t end = scratch.total;
  if (at + 1 != pages.end()) {
    const auto* next = registry.tryGet<GlobalSortingOrder>(*(at + 1));
    if (next == nullptr || !marked(scratch.numbered, *(at + 1))) return false;
    end = next->value;
  }
  if (!orderOfPage(registry, scratch, page)) return false;
  const auto shift = static_cast<std::int32_t>(scratch.fresh.size()) - (end - start);
  const SystemUpdateScope active(entities);
  auto& storage = registry.storage<GlobalSortingOrder>();
  // The page's blocks that the last numbering numbered, all with a number.
  std::size_t stayed = 0;
  bool stored = true;
  for (const ecs::Entity e : scratch.fresh) {
    if (!marked(scratch.numbered, e)) continue;
    ++stayed;
    stored = stored && storage.contains(e);
  }
  if (stored && storage.size() == static_cast<std::size_t>(scratch.total) &&
      stayed == static_cast<std::size_t>(end - start)) {
    // Every number is one of a block of the scene and no block left the
    // page: the numbers from `end` on move, page by page of the storage.
    shiftFrom(storage, end, shift);
  } else {
    shiftOthers(storage, scratch, start, end, shift);
  }
  std::int32_t n = start;
  for (const ecs::Entity e : scratch.fresh) {
    registry.getOrEmplace<GlobalSortingOrder>(e);
    registry.get<GlobalSortingOrder>(e).value = n++;
    mark(scratch.numbered, e);
  }
  scratch.total += shift;
  return true;
}

}  // namespace

void SortingOrderSystem::update(core::ServiceRegistry& services) const {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  SortingOrderScratch& scratch = scratchOf(services.get<entities::MainEntitiesService>().registry);
  // With culling on, the subtrees of pages out of view are not numbered.
  const auto* culling = services.getService<viewport::ViewportCullingService>();
  const bool culled = culling != nullptr && !culling->allVisible;
  const bool viewChanged = culled != scratch.culled || (culled && culling->visibleEntities != scratch.visiblePages);
  // Without the tracker (a registry set up without it), every pass numbers.
  auto* tracker = services.getService<SortingOrderChangeTracker>();
  if (tracker != nullptr) {
    tracker->connect(registry);
    if (!tracker->changed && !viewChanged) {
      const bool numbered = tracker->changes.empty() || numberChangedPage(entities, scratch, tracker->changes);
      tracker->changes.clear();
      if (numbered) return;
    }
    tracker->changes.clear();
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
  std::fill(scratch.numbered.begin(), scratch.numbered.end(), ecs::nullEntity);
  for (const ecs::Entity sceneEntity : scenes) {
    auto& stack = scratch.stack;
    stack.clear();
    const auto* sceneChildren = registry.tryGet<Children>(sceneEntity);
    if (sceneChildren == nullptr) continue;
    stack.assign(sceneChildren->value.rbegin(), sceneChildren->value.rend());
    std::int32_t n = 0;
    while (!stack.empty()) {
      const ecs::Entity e = stack.back();
      stack.pop_back();
      registry.getOrEmplace<GlobalSortingOrder>(e);
      // Straight into the storage: renumbering raises no update signal.
      registry.get<GlobalSortingOrder>(e).value = n++;
      mark(scratch.numbered, e);
      if (culled && registry.allOf<designblocks::PageTag>(e) && !culling->isVisible(e)) continue;
      const auto* children = registry.tryGet<Children>(e);
      if (children == nullptr) continue;
      scratch.topChildren.clear();
      scratch.bottomChildren.clear();
      for (auto it = children->value.rbegin(); it != children->value.rend(); ++it) {
        const auto* common = registry.tryGet<designblocks::CommonDesignBlockProps>(*it);
        if (common != nullptr && common->alwaysOnTop) {
          scratch.topChildren.push_back(*it);
        } else if (common != nullptr && common->alwaysOnBottom) {
          scratch.bottomChildren.push_back(*it);
        } else {
          stack.push_back(*it);
        }
      }
      if (!scratch.topChildren.empty()) scratch.deferred = true;
      stack.insert(stack.begin(), scratch.topChildren.begin(), scratch.topChildren.end());
      stack.insert(stack.end(), scratch.bottomChildren.begin(), scratch.bottomChildren.end());
    }
    scratch.total = n;
  }
  if (tracker != nullptr) tracker->changed = false;
}

}  // namespace qor::scene
