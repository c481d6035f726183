/*
 * Rebuilds the drop target tags in each run from the blocks whose transform is being edited and
 * the global boxes of the pages. A block marks at most one page, but several blocks moved together
 * can mark several. The factory at the end wraps this in a named system.
 */
#include "engine/editor/pages/drop_target_highlight_system.h"

#include <vector>

#include "engine/designblocks/base/block_geometry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using ecs::Entity;

// Shared edges count as overlap: with overlapping heights, a block ending at x = 50 overlaps a
// page starting at 50.
bool overlaps(const db::BoundingBox& a, const db::BoundingBox& b) {
  return a.max.x >= b.min.x && a.max.y >= b.min.y && b.max.x >= a.min.x && b.max.y >= a.min.y;
}

void highlightDropTargets(entities::SceneEntitiesService& scene, entities::MainEntitiesService& main) {
  auto& reg = scene.registry;
  // Cleared before the setting is read, so switching the highlight off also removes tags from an
  // earlier run.
  reg.clear<db::DropTargetTag>();
  if (!getSingletonComponent<settings::QORSettings>(main.registry).page.highlightDropTarget) return;
  const std::vector<Entity> edited(reg.storage<TransformIsBeingEditedTag>().begin(),
                                   reg.storage<TransformIsBeingEditedTag>().end());
  const std::vector<Entity> pages(reg.storage<db::Page>().begin(), reg.storage<db::Page>().end());
  for (const Entity e : edited) {
    if (reg.allOf<db::GeneratedDesignBlockTag>(e)) continue;
    const db::BoundingBox box = db::DesignBlockUtils::getGlobalBoundingBox(e, scene, false, true);
    for (const Entity page : pages) {
      if (reg.allOf<db::HiddenTag>(page)) continue;
      if (!overlaps(box, db::DesignBlockUtils::getGlobalBoundingBox(page, scene, false, true))) continue;
      reg.getOrEmplace<db::DropTargetTag>(page);
      // The first overlapping page in storage order wins, whatever the size of the overlap. A
      // block lying across pages 1 and 2, stored in that order, marks page 1.
      break;
    }
  }
}

}  // namespace

std::unique_ptr<entities::FunctionalSystem> createDropTargetHighlightSystem(entities::SceneEntitiesService& scene,
                                                                            entities::MainEntitiesService& main) {
  // The lambda keeps references to both services, so they must outlive the returned system.
  return std::make_unique<entities::FunctionalSystem>(
      [&scene, &main](core::ServiceRegistry&) { highlightDropTargets(scene, main); }, "Drop Target Highlight System");
}

}  // namespace qor::editor
