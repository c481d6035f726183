// Which pages lie in or near the camera's view in this update pass. The
// design-block group's culling system recomputes it once per pass
// (scene/viewport_culling.h); the per-pass tree walks (per-block update,
// layout, transforms, group bounds, sorting order, post-layout, rendering)
// and resource eviction leave the pages that are not visible alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/ecs/entity.h"

namespace qor::viewport {

class ViewportCullingService final : public core::Service<ViewportCullingService> {
 public:
  // While allVisible is set every page counts as visible; otherwise exactly
  // the pages of visibleEntities (sorted by entity value, no duplicates).
  bool isVisible(ecs::Entity page) const {
    return allVisible || std::binary_search(visibleEntities.begin(), visibleEntities.end(), page);
  }

  // A page moved or changed size since the last pass: the result is
  // stale, and `onPageGeometryChanged` (the culling pass's owner) has the
  // pass run again.
  void preUpdate() override {
    if (!pageGeometryChanged) return;
    pageGeometryChanged = false;
    needsRecompute = true;
    if (onPageGeometryChanged) onPageGeometryChanged();
  }

  bool hasHookWork() const override { return pageGeometryChanged; }

  // Culling off: every page counts as visible, and the next pass computes
  // afresh.
  void deactivate() {
    if (!allVisible) ++generation;
    visibleEntities.clear();
    allVisible = true;
    needsRecompute = true;
  }

  std::vector<ecs::Entity> visibleEntities;
  bool allVisible = true;
  // Changes whenever the pages that count as visible change, so that a walk
  // can tell whether what it left out is still what it would leave out.
  std::uint64_t generation = 0;
  // The next pass recomputes without trying to keep the result; set by
  // deactivation, by pages without a frame or world transform, and when a
  // page's frame or world transform changes.
  bool needsRecompute = true;
  // The camera, its position, zoom and resolution at the last computation.
  ecs::Entity cameraEntity = ecs::nullEntity;
  glm::vec2 cameraPosition{0.0f, 0.0f};
  float cameraZoomLevel = 0.0f;
  glm::vec2 cameraResolution{0.0f, 0.0f};
  // Per axis -1, 0 or +1: where the camera moved between the last two
  // computations.
  glm::vec2 movementDirection{0.0f, 0.0f};
  // The pages examined by the last computation.
  std::uint64_t pageCount = 0;
  // Set when a page's world bounds changed during a pass.
  bool pageGeometryChanged = false;
  std::function<void()> onPageGeometryChanged;
};

}  // namespace qor::viewport
