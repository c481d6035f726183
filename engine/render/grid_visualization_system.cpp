#include "engine/render/grid_visualization_system.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/scene/scene_queries.h"
#include "engine/snapping/effective_grid_settings.h"
#include "engine/snapping/grid_snap_lines.h"

namespace qor::editor {

namespace {

// The grid lines along one axis, by the rule that grid snapping follows too.
void addLines(ecs::Registry& registry, ecs::Entity page, bool vertical, float extent, float across, float spacing,
              const types::Color& color) {
  const int n = snapping::gridLineCount(extent, spacing);
  for (int i = 1; i <= n; ++i) {
    const float p = float(i) * spacing;
    scene::LineGizmo line;
    line.color = color;
    line.width = 0.5f;
    line.isSegment = true;
    line.start = vertical ? glm::vec2(p, 0.0f) : glm::vec2(0.0f, p);
    line.end = vertical ? glm::vec2(p, across) : glm::vec2(across, p);
    const ecs::Entity e = registry.create();
    registry.emplace<GridGizmoTag>(e);
    registry.emplace<scene::LineGizmo>(e, std::move(line));
    registry.emplace<scene::GizmoParent>(e, scene::GizmoParent{page});
  }
}

// The shown pages that may need lines. A page out of view while culling is
// in effect is not drawn: it needs none, and the few pages in view are
// looked at instead of all of them.
std::vector<ecs::Entity> pagesInView(core::ServiceRegistry& services, const ecs::Registry& registry) {
  std::vector<ecs::Entity> pages;
  const auto shown = [&registry](ecs::Entity page) {
    return registry.valid(page) && registry.allOf<designblocks::PageTag, designblocks::DesignBlockFrame>(page) &&
           !registry.allOf<designblocks::HiddenTag>(page);
  };
  const auto* culling = services.getService<viewport::ViewportCullingService>();
  if (culling != nullptr && !culling->allVisible) {
    for (const ecs::Entity page : culling->visibleEntities) {
      if (shown(page)) pages.push_back(page);
    }
    return pages;
  }
  // Through the const registry: looking copies nothing for the history's
  // kept states.
  if (const auto* tagged = std::as_const(registry).findStorage<designblocks::PageTag>()) {
    for (const ecs::Entity page : *tagged) {
      if (shown(page)) pages.push_back(page);
    }
  }
  return pages;
}

}  // namespace

void GridVisualizationSystem::update(core::ServiceRegistry& services) const {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  const auto& settings = getSingletonComponent<settings::QORSettings>(main.registry);
  auto& registry = scene.registry;

  std::vector<ecs::Entity> old;
  for (const ecs::Entity e : registry.view<GridGizmoTag, scene::LineGizmo>()) old.push_back(e);
  for (const ecs::Entity e : old) scene.getEntityDestroyedSignal().publish(entities::EntityDestroyedEvent{e});
  registry.destroyBatch(old);

  if (getSingletonComponent<EngineState>(main.registry).mode != 0) return;
  if (scene::findRootScene(scene) == ecs::nullEntity) return;

  // The pages that show a grid, found before any line is made: making lines
  // changes the storages the view walks. Without a grid nothing is kept.
  struct PageGrid {
    ecs::Entity page;
    float width;
    float height;
    settings::GridSettings grid;
  };
  std::vector<PageGrid> grids;
  for (const ecs::Entity page : pagesInView(services, registry)) {
    const auto& frame = std::as_const(registry).get<designblocks::DesignBlockFrame>(page);
    const float w = frame.dimensions.x;
    const float h = frame.dimensions.y;
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0.0f && h > 0.0f)) continue;
    settings::GridSettings grid = getEffectiveGridSettings(scene, page, settings);
    if (grid.enabled) grids.push_back(PageGrid{page, w, h, std::move(grid)});
  }
  for (const PageGrid& shown : grids) {
    const settings::GridSettings& grid = shown.grid;
    addLines(registry, shown.page, true, shown.width, shown.height, snapping::usableSpacing(grid.spacingX), grid.color);
    addLines(registry, shown.page, false, shown.height, shown.width, snapping::usableSpacing(grid.spacingY), grid.color);
  }
}

}  // namespace qor::editor
