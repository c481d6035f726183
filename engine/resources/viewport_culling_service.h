// The viewport-culling service the engine registers and its design-block
// group drives; resource eviction, the design-block systems and layout read
// which pages are visible. A shell owed by the vector path editing area:
// until it is built the service keeps no culling state and its pass culls
// nothing.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/core/shell.h"
#include "engine/ecs/entity.h"

namespace qor::viewport {

class ViewportCullingService final : public core::Service<ViewportCullingService>, public shells::Shell {
 public:
  // The per-frame culling pass.
  void update(core::ServiceRegistry& /*registry*/) {}

  // What the layout passes read: while allVisible is set every page counts
  // as visible; otherwise the visible pages, sorted by entity value.
  bool isVisible(ecs::Entity e) const {
    return allVisible || std::binary_search(visibleEntities.begin(), visibleEntities.end(), e);
  }
  std::vector<ecs::Entity> visibleEntities;
  bool allVisible = true;
};

}  // namespace qor::viewport
