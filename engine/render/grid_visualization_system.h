// Draws the layout grid of every visible page as thin line gizmos in the
// page's own units, so the grid moves, scales and rotates with its page.
// Every update works out the lines of the current grid, in interactive
// mode: at multiples of the spacing (at least 1) from the page's left and
// top edges, none at 0, by the rule of engine/snapping/grid_snap_lines.h
// (the lines snapped to). The lines it made before stay when they are those
// (so that a pass with a grid in view can change nothing); otherwise they
// are destroyed and the wanted ones made.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/entities/system.h"

namespace qor::editor {

class GridVisualizationSystem final : public entities::System<GridVisualizationSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::editor
