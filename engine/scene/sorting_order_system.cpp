#include "engine/scene/sorting_order_system.h"

#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/scene/scene_components.h"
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
};

SortingOrderScratch& scratchOf(ecs::Registry& main) {
  if (const auto* storage = main.findStorage<SortingOrderScratch>(); storage != nullptr && !storage->empty()) {
    return main.get<SortingOrderScratch>(*storage->begin());
  }
  const ecs::Entity holder = main.create();
  return main.emplace<SortingOrderScratch>(holder);
}

}  // namespace

void SortingOrderSystem::update(core::ServiceRegistry& services) const {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // Without the tracker (a registry set up without it), every pass numbers.
  auto* tracker = services.getService<SortingOrderChangeTracker>();
  if (tracker != nullptr) {
    tracker->connect(registry);
    if (!tracker->changed) return;
  }
  SortingOrderScratch& scratch = scratchOf(services.get<entities::MainEntitiesService>().registry);
  const auto* sceneTags = registry.findStorage<SceneTag>();
  if (sceneTags == nullptr) return;
  const std::vector<ecs::Entity> scenes(sceneTags->begin(), sceneTags->end());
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
      stack.insert(stack.begin(), scratch.topChildren.begin(), scratch.topChildren.end());
      stack.insert(stack.end(), scratch.bottomChildren.begin(), scratch.bottomChildren.end());
    }
  }
  if (tracker != nullptr) tracker->changed = false;
}

}  // namespace qor::scene
