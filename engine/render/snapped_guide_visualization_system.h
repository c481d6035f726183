// Draws the snapping guides of an interaction in progress as gizmos under
// the root scene: for every line a dragged element snapped to, solid and
// dashed segments (or one unbounded line) and cross markers at the snapped
// points; for a snapped rotation, the block's own horizontal axis through
// its pivot. Every update first destroys the guides it made before.
//
// Guides collect per axis and coordinate: lines less than 0.1 apart share
// one guide. Each guide's intervals merge into drawn segments; a stretch
// covered by a dashed interval is dashed, one covered only by solid ones is
// solid, and uncovered gaps are not drawn.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/entities/system.h"

namespace qor::editor {

class SnappedGuideVisualizationSystem final : public entities::System<SnappedGuideVisualizationSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::editor
