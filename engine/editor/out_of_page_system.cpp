/*
 * Rebuilds the off-page tags in two steps: a walk over framed blocks records one verdict per block
 * or outermost group, then a second loop tags those that miss their page. Scratch maps carry the
 * verdicts between the steps and are emptied at the start of a pass. The page comes from PageRef,
 * so those references must be current before this runs.
 */
#include "engine/editor/out_of_page_system.h"

#include <unordered_map>

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/page_props.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

// Per judged block (a block or the outermost group it stands for) whether
// it touches its page; kept on the main registry so that its buckets last
// from pass to pass.
struct OutOfPageScratch {
  std::unordered_map<ecs::Entity, bool> touches;
  // Each page's box, measured once a pass.
  std::unordered_map<ecs::Entity, db::BoundingBox> pages;
};

// The boxes are apart when one ends before the other begins on either axis. With overlapping
// heights, a block ending at x = 100 touches a page starting at 100, and one ending at 99 does
// not.
bool touching(const db::BoundingBox& block, const db::BoundingBox& page) {
  return !(page.max.x < block.min.x || page.max.y < block.min.y || block.max.x < page.min.x ||
           block.max.y < page.min.y);
}

}  // namespace

void OutOfPageSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  reg.clear<db::OutOfPageTag>();
  auto& scratch = getSingletonComponent<OutOfPageScratch>(registry.get<entities::MainEntitiesService>().registry);
  scratch.touches.clear();
  scratch.pages.clear();
  for (const ecs::Entity e :
       reg.view<db::DesignBlockFrame, db::PageRef>(ecs::exclude<db::GeneratedDesignBlockTag, db::Page>)) {
    const auto groups = db::DesignBlockUtils::getAncestors(e, entities);
    const ecs::Entity key = groups.empty() ? e : groups.back();
    // Members of a group share its key, so the first one visited settles the verdict, using its
    // own PageRef, and the rest are skipped.
    if (scratch.touches.contains(key)) continue;
    const db::BoundingBox box = db::DesignBlockUtils::getGlobalBoundingBox(key, entities, false, true);
    const ecs::Entity pageBlock = reg.get<db::PageRef>(e).value;
    auto page = scratch.pages.find(pageBlock);
    if (page == scratch.pages.end()) {
      page = scratch.pages
                 .emplace(pageBlock, db::DesignBlockUtils::getGlobalBoundingBox(pageBlock, entities, false, true))
                 .first;
    }
    scratch.touches.emplace(key, touching(box, page->second));
  }
  // Tagging waits until the view has been walked, so no component is added during that iteration.
  for (const auto& [key, touches] : scratch.touches) {
    if (!touches && reg.valid(key) && !reg.allOf<db::OutOfPageTag>(key)) reg.emplace<db::OutOfPageTag>(key);
  }
}

}  // namespace qor::editor
