/*
 * Moves blocks under transform between a page and the root scene, in two passes over the scene
 * registry. Once the setting, the mode, the edited blocks and the root have been checked, the page
 * bounds are gathered a single time and shared by both passes. Each pass compares a block's global
 * bounding box with those bounds, collects its moves and then hands them to
 * reparentKeepingWorldPosition. The pass off the pages runs first; its blocks overlap no page and
 * keep their world position, so the second pass has no page to put them back on.
 */
#include "engine/editor/pages/reparent_between_pages_and_scene_system.h"

#include <utility>
#include <vector>

#include "engine/designblocks/base/block_geometry.h"
#include "engine/editor/pages/page_bounds.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/operations/tree_reads.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using SceneMove = std::pair<ecs::Entity, ecs::Entity>;

// The overlap test covers all collected pages, not just the parent: a block that has left page A
// but still touches page B stays a page child here. A block without PageRef is passed over,
// because the move needs the page to leave.
void offThePages(entities::SceneEntitiesService& entities, ecs::Entity root, const std::vector<PageBounds>& pages) {
  auto& reg = entities.registry;
  std::vector<SceneMove> moves;
  for (const ecs::Entity e :
       reg.view<db::OutOfPageTag, TransformIsBeingEditedTag>(ecs::exclude<db::GeneratedDesignBlockTag>)) {
    const ecs::Entity parent = operations::parentOf(reg, e);
    const auto* page = reg.tryGet<db::PageRef>(e);
    if (parent == ecs::nullEntity || !reg.allOf<db::Page>(parent) || page == nullptr) continue;
    if (!overlapsAnyPage(db::DesignBlockUtils::getGlobalBoundingBox(e, entities, false, true), pages)) {
      // Stores the page entity rather than the PageRef pointer, which need not stay valid once the
      // loop below changes components.
      moves.emplace_back(e, page->value);
    }
  }
  // Waits until the view loop is done, because it removes OutOfPageTag, one of the components that
  // view iterates over.
  for (const auto& [block, page] : moves) {
    reg.remove<db::OutOfPageTag>(block);
    reparentKeepingWorldPosition(entities, block, page, root);
  }
}

void ontoAPage(entities::SceneEntitiesService& entities, ecs::Entity root, const std::vector<PageBounds>& pages) {
  auto& reg = entities.registry;
  std::vector<SceneMove> moves;
  for (const ecs::Entity e :
       reg.view<TransformIsBeingEditedTag, db::DesignBlockFrame>(ecs::exclude<db::GeneratedDesignBlockTag>)) {
    // Direct children of the root qualify, not blocks nested deeper. Pages and scenes are left out
    // so that none of them ends up inside a page.
    if (operations::parentOf(reg, e) != root || reg.anyOf<db::PageRef, db::Page, scene::SceneTag>(e)) continue;
    const ecs::Entity target =
        findPageWithLargestOverlap(db::DesignBlockUtils::getGlobalBoundingBox(e, entities, false, true), pages);
    if (target != ecs::nullEntity && reg.valid(target)) moves.emplace_back(e, target);
  }
  for (const auto& [block, page] : moves) reparentKeepingWorldPosition(entities, block, root, page);
}

void reparentBetweenPagesAndScene(entities::SceneEntitiesService& entities, entities::MainEntitiesService& main) {
  const auto& settings = getSingletonComponent<settings::QORSettings>(main.registry);
  if (!settings.page.reparentBlocksToSceneWhenOutOfPage || getSingletonComponent<EngineState>(main.registry).mode != 0) {
    return;
  }
  // Only blocks being transformed move; most passes have none.
  const auto* edited = entities.registry.findStorage<TransformIsBeingEditedTag>();
  if (edited == nullptr || edited->empty()) return;
  const ecs::Entity root = scene::findRootScene(entities);
  if (root == ecs::nullEntity || !entities.registry.valid(root)) return;
  const std::vector<PageBounds> pages = collectPages(entities);
  offThePages(entities, root, pages);
  ontoAPage(entities, root, pages);
}

}  // namespace

std::unique_ptr<entities::FunctionalSystem> createReparentBlocksBetweenPagesAndSceneSystem(
    entities::SceneEntitiesService& scene, entities::MainEntitiesService& main) {
  // The lambda holds references to both services, so they must outlive the system.
  return std::make_unique<entities::FunctionalSystem>([&scene, &main](core::ServiceRegistry&) { reparentBetweenPagesAndScene(scene, main); },
                                                      "Reparent Blocks Between Pages And Scene System");
}

}  // namespace qor::editor
