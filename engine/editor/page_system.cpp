/*
 * Spreads page membership down the block tree. From each entity that has children but no parent, a
 * breadth-first walk hands on the page and the decoration tag. Parents come before their children,
 * so what one step writes the next one reads. Pages that the culling service reports as not
 * visible are cut short after their direct children.
 */
#include "engine/editor/page_system.h"

#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/viewport_culling_service.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using ecs::Entity;

// The reusable work list, on one entity of the main registry.
struct PageSystemScratch {
  std::vector<Entity> queue;
};

void givePage(ecs::Registry& reg, Entity child, Entity page) { reg.emplaceOrReplace<db::PageRef>(child, db::PageRef{page}); }

void markDecoration(ecs::Registry& reg, Entity child) {
  if (!reg.allOf<db::PageDecorationTag>(child)) reg.emplace<db::PageDecorationTag>(child);
}

// A culled page: only its direct children are brought up to date.
void updateDirectChildren(ecs::Registry& reg, Entity page) {
  const auto* ref = reg.tryGet<db::PageRef>(page);
  // Same rule as in the full walk: a page with a reference of its own hands that on, otherwise its
  // children refer to the page itself.
  const Entity value = ref != nullptr ? ref->value : page;
  const bool decoration = reg.allOf<db::PageDecorationTag>(page);
  const auto* children = reg.tryGet<scene::Children>(page);
  if (children == nullptr) return;
  const std::vector<Entity> list = children->value;
  for (const Entity c : list) {
    if (!reg.valid(c)) continue;
    givePage(reg, c, value);
    if (decoration) markDecoration(reg, c);
  }
}

void visitRoot(ecs::Registry& reg, std::vector<Entity>& queue, Entity root, const viewport::ViewportCullingService* culling) {
  queue.clear();
  queue.push_back(root);
  // Indexed because push_back grows the queue inside the loop and may reallocate it, which would
  // invalidate iterators.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const Entity node = queue[i];
    const auto* children = reg.tryGet<scene::Children>(node);
    if (children == nullptr) continue;
    const bool isPage = reg.allOf<db::PageTag>(node);
    const auto* ref = reg.tryGet<db::PageRef>(node);
    const bool hasRef = ref != nullptr;
    // Copied out before the loop, since givePage writes the same component type and the pointer
    // may not survive that.
    const Entity nodeRef = hasRef ? ref->value : ecs::nullEntity;
    const bool decoration = reg.allOf<db::PageDecorationTag>(node);
    const std::vector<Entity> list = children->value;
    for (const Entity child : list) {
      if (!reg.valid(child)) continue;
      // Take scene S, page P in S, group G in P and block B in G. S is no page and has no
      // reference, so P gets none; G gets P; B gets G's reference, again P.
      if (isPage && !hasRef) {
        givePage(reg, child, node);
      } else if (hasRef) {
        givePage(reg, child, nodeRef);
      }
      if (decoration) markDecoration(reg, child);
      // The child's own reference and decoration tag are already written here, and
      // updateDirectChildren reads both. Not queueing it leaves deeper descendants as they were.
      if (culling != nullptr && reg.allOf<db::PageTag>(child) && !culling->isVisible(child)) {
        updateDirectChildren(reg, child);
        continue;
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
  // Null means no culling, so a fully visible scene takes the plain path without asking about
  // single pages.
  if (culling != nullptr && culling->allVisible) culling = nullptr;
  entities::ComponentEventsMute mute(scene);
  auto& reg = scene.registry;
  std::vector<Entity> roots;
  // Roots are collected first, so the walk does not add components while this view is being
  // iterated.
  reg.view<scene::Children>(ecs::exclude<scene::Parent>).each([&roots](Entity e, scene::Children&) { roots.push_back(e); });
  for (const Entity root : roots) visitRoot(reg, scratch.queue, root, culling);
}

}  // namespace qor::editor
