// Draws the layout grid of every visible page as thin line gizmos in the
// page's own units, so the grid moves, scales and rotates with its page.
// An update works out the lines of the current grid, in interactive mode,
// after a change of what they are made of (the pages, their grids, the
// grid settings, the mode, the pages in view): at multiples of the spacing (at least 1) from the page's left and
// top edges, none at 0, by the rule of engine/snapping/grid_snap_lines.h
// (the lines snapped to). The lines it made before stay when they are those
// (so that a pass with a grid in view can change nothing); otherwise they
// are destroyed and the wanted ones made.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/core_fwd.h"
#include "engine/entities/entities_fwd.h"
#include "engine/entities/system.h"

namespace qor::ecs {
class Registry;
}

namespace qor::settings {
struct QORSettings;
}

namespace qor::editor {

struct GridWatch;

class GridVisualizationSystem final : public entities::System<GridVisualizationSystem> {
 public:
  GridVisualizationSystem();
  ~GridVisualizationSystem() override;
  // Works the lines out again only after a change of what they are made of.
  void update(core::ServiceRegistry& services) const override;

 private:
  void watch(ecs::Registry& reg) const;
  void makeLines(core::ServiceRegistry& services, entities::SceneEntitiesService& scene,
                 const settings::QORSettings& settings, std::uint32_t mode) const;
  std::shared_ptr<GridWatch> watch_;
};

}  // namespace qor::editor
