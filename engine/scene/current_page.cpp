/*
 * Finds the page in use in two stages: first from the selection, then by distance to the viewport
 * centre. Selected blocks are mapped to their pages with pageOf, filtered, and ranked by distance
 * when there are several. Only the front candidate is tested for visibility; if it fails, the
 * other selected pages are not tried and the search by centre takes over.
 */
#include "engine/scene/current_page.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec4.hpp>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/scene/current_page_candidates.h"
#include "engine/scene/scene_queries.h"

namespace qor::scene {

namespace db = designblocks;
using ecs::Entity;

namespace {

// The page must refer to exactly this scene, and one of the three tags is enough to rule it out.
bool isCandidatePage(const ecs::Registry& reg, Entity page, Entity scene) {
  const auto* ref = std::as_const(reg).tryGet<SceneRef>(page);
  if (ref == nullptr || ref->value != scene) return false;
  return !reg.anyOf<db::HiddenTag, db::ExcludedInCurrentPlaybackFrameTag, db::GeneratedDesignBlockTag>(page);
}

// Whether at least a quarter of the page's frame lies inside the viewport
// left free by the insets.
bool isMostlyVisible(const entities::SceneEntitiesService& entities, const db::DesignBlockFrame& frame, Entity scene,
                     Entity page, const types::OuterMargin2D& insets) {
  const auto& reg = entities.registry;
  const Entity camera = findCameraOfScene(entities, scene);
  const auto* cam = reg.valid(camera) ? reg.tryGet<db::Camera>(camera) : nullptr;
  // Without a live camera there is no viewport to measure against, so the page counts as not
  // visible.
  if (cam == nullptr) return false;
  // Takes the frame from the page's space through world space into the camera's, where it can be
  // compared with the resolution. The page must have a LocalToWorld, which the caller checks.
  const glm::mat4 m = getCameraMatrix(entities, scene, ecs::nullEntity) * reg.get<LocalToWorld>(page).value;
  const db::BoundingBox box = db::DesignBlockUtils::transformFrameBounds(m, frame, glm::vec4(0.0f));
  // Insets are scaled by the pixel ratio to match the resolution: an inset of 20 at ratio 2 takes
  // away 40 pixels.
  const float left = insets.left * cam->pixelRatio;
  const float top = insets.top * cam->pixelRatio;
  const float right = cam->resolution.width - insets.right * cam->pixelRatio;
  const float bottom = cam->resolution.height - insets.bottom * cam->pixelRatio;
  // Each overlap is held at zero on its own. For a page outside the viewport on both axes, two
  // negative overlaps would otherwise multiply to a positive area.
  const float overlapW = std::max(0.0f, std::min(box.max.x, right) - std::max(box.min.x, left));
  const float overlapH = std::max(0.0f, std::min(box.max.y, bottom) - std::max(box.min.y, top));
  const float area = (box.max.x - box.min.x) * (box.max.y - box.min.y);
  if (area == 0.0f) return false;
  // A page box of 400 by 300 with 200 by 150 of it in view gives 30000 / 120000 = 0.25, which just
  // passes. The zero test above keeps the division defined.
  const float fraction = overlapW * overlapH / area;
  return fraction >= 0.25f;  // false for NaN
}

}  // namespace

Entity pageOf(const ecs::Registry& reg, Entity block) {
  Entity e = block;
  // The step limit ends the climb with null if the parent links form a loop.
  for (int guard = 0; guard < 4096 && reg.valid(e); ++guard) {
    if (reg.allOf<db::Page>(e)) return e;
    // A PageRef ends the climb at once; the page it names is returned without a further look at
    // it.
    if (const auto* ref = std::as_const(reg).tryGet<db::PageRef>(e)) return ref->value;
    const auto* parent = std::as_const(reg).tryGet<Parent>(e);
    if (parent == nullptr) return ecs::nullEntity;
    e = parent->value;
  }
  return ecs::nullEntity;
}

Entity findCurrentPage(const entities::SceneEntitiesService& entities, const db::LaidOutScene& laidOut, Entity scene,
                       const types::OuterMargin2D& insets, CurrentPageCandidates* candidates) {
  const auto& reg = entities.registry;

  // The selection: selected, typed, not generated blocks.
  std::vector<Entity> pages;
  if (const auto* selected = reg.findStorage<selection::SelectedTag>()) {
    for (const Entity e : *selected) {
      if (!reg.allOf<db::DesignBlockType>(e) || reg.allOf<db::GeneratedDesignBlockTag>(e)) continue;
      // A page is listed once for each selected block on it, so two blocks of one page take the
      // branch for several pages. The repeats do not matter, as only the front candidate is used.
      if (const Entity page = pageOf(reg, e); !isNullId(page)) pages.push_back(page);
    }
  }

  std::vector<Entity> cands;
  // A single page needs no ranking, so neither its bounding box nor the camera is looked up here.
  if (pages.size() == 1) {
    if (isCandidatePage(reg, pages.front(), scene)) cands.push_back(pages.front());
  } else if (pages.size() > 1) {
    const Entity camera = findCameraOfScene(entities, scene);
    if (!isNullId(camera) && reg.valid(camera)) {
      const glm::vec2 centre = viewportCenterOf(entities, camera, insets);
      std::unordered_map<Entity, float> distances;
      for (const Entity p : pages) {
        if (!isCandidatePage(reg, p, scene)) continue;
        const db::BoundingBox box = db::DesignBlockUtils::getGlobalBoundingBox(laidOut, p, entities, false, true);
        // Written as a negated test so that a box with NaN bounds is dropped along with boxes that
        // have no width or height.
        if (!(box.max.x > box.min.x && box.max.y > box.min.y)) continue;
        cands.push_back(p);
        distances[p] = distanceToBox(centre, box);
      }
      sortByDistanceThenId(cands, distances);
    }
  }

  if (!cands.empty()) {
    const Entity first = cands.front();
    const auto* frame = reg.valid(first) ? laidOut.frame(first) : nullptr;
    // The LocalToWorld test must stay before isMostlyVisible, which reads that component without
    // checking for it.
    if (frame != nullptr && reg.allOf<LocalToWorld>(first) && isMostlyVisible(entities, *frame, scene, first, insets)) {
      return first;
    }
  }

  // Also reached when nothing is selected, when no selected page qualifies, or when several are
  // selected and the scene has no live camera to rank them by.
  if (candidates != nullptr) return candidates->nearest(entities, laidOut, scene, insets);
  return nearestToViewportCenter(entities, laidOut, scene, std::nullopt, std::string("//velmar.qor/page"), insets);
}

}  // namespace qor::scene
