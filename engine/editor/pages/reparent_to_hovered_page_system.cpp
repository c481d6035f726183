/*
 * Finds the page under each edited block and reparents the block when that page is not its parent.
 * The setting reparentBlocksToSceneWhenOutOfPage picks the mode: it selects the overlap rule for
 * blocks tagged OutOfPageTag and decides whether untagged blocks are looked at too. Both passes
 * share one collection of page bounds, gather their moves while iterating and change the registry
 * afterwards through apply. The pass over tagged blocks comes first, and the tags it removes make
 * its blocks candidates for the second.
 */
#include "engine/editor/pages/reparent_to_hovered_page_system.h"

#include <tuple>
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
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/operations/tree_reads.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

// A block, the page it leaves and the page it goes to.
using PageMove = std::tuple<ecs::Entity, ecs::Entity, ecs::Entity>;

ecs::Entity pageUnder(const entities::SceneEntitiesService& entities, ecs::Entity block,
                      const std::vector<PageBounds>& pages, bool largest) {
  const db::BoundingBox box = db::DesignBlockUtils::getGlobalBoundingBox(block, entities, false, true);
  return largest ? findPageWithLargestOverlap(box, pages) : findFirstOverlappedPage(box, pages);
}

// Changes hierarchy and tags, so it must be called after the view loops have ended. Pass untag
// when the blocks come from a view over OutOfPageTag; pageToPage excludes that tag and has nothing
// to remove.
void apply(entities::SceneEntitiesService& entities, const std::vector<PageMove>& moves, bool untag) {
  for (const auto& [block, from, to] : moves) {
    if (untag) entities.registry.remove<db::OutOfPageTag>(block);
    reparentKeepingWorldPosition(entities, block, from, to);
  }
}

// Sorts each tagged block into one of three outcomes. With parent A, a box over page B gives a
// move to B and loses the tag; a box over A again loses the tag without a move; a box over no page
// leaves block and tag as they are, to be looked at again in the next run.
void outOfPageBlocks(entities::SceneEntitiesService& entities, const std::vector<PageBounds>& pages, bool largest) {
  auto& reg = entities.registry;
  std::vector<PageMove> moves;
  std::vector<ecs::Entity> back;
  for (const ecs::Entity e :
       reg.view<db::OutOfPageTag, TransformIsBeingEditedTag>(ecs::exclude<db::GeneratedDesignBlockTag>)) {
    const ecs::Entity parent = operations::parentOf(reg, e);
    if (parent == ecs::nullEntity || !reg.allOf<db::Page>(parent)) continue;
    const ecs::Entity page = pageUnder(entities, e, pages, largest);
    if (page == ecs::nullEntity || !reg.valid(page)) continue;
    const auto* ref = reg.tryGet<db::PageRef>(e);
    // The target is compared with the actual parent, while the page to leave is read from PageRef.
    // Without a PageRef there is no move and the tag stays.
    if (page != parent && ref != nullptr) moves.emplace_back(e, ref->value, page);
    if (page == parent) back.push_back(e);
  }
  apply(entities, moves, true);
  for (const ecs::Entity e : back) reg.remove<db::OutOfPageTag>(e);
}

// Handles blocks that go from one page to another without carrying OutOfPageTag. A block just
// moved by outOfPageBlocks can show up here as well, but the same overlap rule on the same bounds
// gives the page it already has, so it is not moved twice.
void pageToPage(entities::SceneEntitiesService& entities, const std::vector<PageBounds>& pages) {
  auto& reg = entities.registry;
  std::vector<PageMove> moves;
  for (const ecs::Entity e : reg.view<TransformIsBeingEditedTag, db::DesignBlockFrame>(
           ecs::exclude<db::GeneratedDesignBlockTag, db::OutOfPageTag>)) {
    const ecs::Entity parent = operations::parentOf(reg, e);
    // The parent must be a page, which leaves out children of the scene and blocks nested in other
    // blocks.
    if (parent == ecs::nullEntity || !reg.allOf<db::Page>(parent) || reg.anyOf<db::Page, scene::SceneTag>(e)) continue;
    const ecs::Entity page = pageUnder(entities, e, pages, true);
    const auto* ref = reg.tryGet<db::PageRef>(e);
    if (page != ecs::nullEntity && reg.valid(page) && page != parent && ref != nullptr) {
      moves.emplace_back(e, ref->value, page);
    }
  }
  apply(entities, moves, false);
}

void reparentToHoveredPage(entities::SceneEntitiesService& entities, entities::MainEntitiesService& main) {
  // Only blocks being transformed move; most passes have none.
  const auto* edited = entities.registry.findStorage<TransformIsBeingEditedTag>();
  if (edited == nullptr || edited->empty()) return;
  if (getSingletonComponent<EngineState>(main.registry).mode != 0) return;
  const bool toScene = getSingletonComponent<settings::QORSettings>(main.registry).page.reparentBlocksToSceneWhenOutOfPage;
  // The layout matters just when the setting is off: a DepthStack scene then keeps its blocks
  // where they are. A missing root or missing SceneProps does not stop the run.
  if (!toScene) {
    const ecs::Entity root = scene::findRootScene(entities);
    const auto* props = root != ecs::nullEntity && entities.registry.valid(root)
                            ? entities.registry.tryGet<db::SceneProps>(root)
                            : nullptr;
    if (props != nullptr && props->layout == types::SceneLayout::DepthStack) return;
  }
  const std::vector<PageBounds> pages = collectPages(entities);
  outOfPageBlocks(entities, pages, toScene);
  if (toScene) pageToPage(entities, pages);
}

}  // namespace

std::unique_ptr<entities::FunctionalSystem> createReparentOutOfPageElementsToHoveredPageSystem(
    entities::SceneEntitiesService& scene, entities::MainEntitiesService& main) {
  // Both services are captured by reference and must outlive the system.
  return std::make_unique<entities::FunctionalSystem>([&scene, &main](core::ServiceRegistry&) { reparentToHoveredPage(scene, main); },
                                                      "Reparent Out Of Page Elements To Hovered Page System");
}

}  // namespace qor::editor
