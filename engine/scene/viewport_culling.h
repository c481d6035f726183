// The per-pass computation of the viewport culling service: the pages whose
// world bounds meet the camera's view grown by a margin (one view on every
// side at rest and at zoom 0.5 or more, wider ahead of a moving camera,
// narrower when zoomed out), plus the pages of selected blocks and of
// blocks waiting for layout or for an automatic position. The result is
// kept while the camera, its zoom and resolution, the page count and the
// tagged blocks' pages stay the same and no page moved or changed size.
#pragma once

#include <unordered_map>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/signal.h"
#include "engine/entities/entities_service.h"
#include "engine/resources/viewport_culling_service.h"

namespace qor::viewport {

// The margin around the view, in views, from the zoom level: 1 from 0.5
// up, falling linearly to 0.3 at zoom 0 and below (and for NaN).
float cullingMarginFactor(float zoom);

// Recomputes or confirms the visible pages. Culling is off (every page
// visible) while the setting features/viewportCullingEnabled is off, while
// an export or thumbnail renders, and while the root scene, its camera or a
// view larger than one pixel is missing.
// The pages' frames are read as the pass has laid them out so far.
void updateViewportCulling(ViewportCullingService& culling, core::ServiceRegistry& services,
                           const designblocks::LaidOutScene& laidOut);

// Marks the culling result stale whenever a page's world bounds change
// (through its frame or world transform), so that a moved page is placed
// anew in the next pass.
class PageGeometryWatch {
 public:
  PageGeometryWatch(entities::SceneEntitiesService& scene, ViewportCullingService& culling);

 private:
  void changed(ecs::Registry& registry, ecs::Entity entity);
  void forget(ecs::Registry& registry, ecs::Entity entity);
  ViewportCullingService& culling_;
  // The world bounds of each page when last seen.
  std::unordered_map<ecs::Entity, glm::vec4> bounds_;
  std::vector<ecs::ScopedConnection> connections_;
};

}  // namespace qor::viewport
