/*
 * Picks a page's grid by starting from a copy of the engine's and overwriting it once the page
 * qualifies. The scene overload only unpacks the registry and the grid settings, so both entry
 * points give the same answer.
 */
#include "engine/snapping/effective_grid_settings.h"

#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/page_props.h"

namespace qor::editor {

settings::GridSettings getEffectiveGridSettings(const entities::SceneEntitiesService& scene, ecs::Entity page,
                                                const settings::QORSettings& settings) {
  return getEffectiveGridSettings(scene.registry, page, settings.grid);
}

settings::GridSettings getEffectiveGridSettings(const ecs::Registry& registry, ecs::Entity page,
                                                const settings::GridSettings& settingsGrid) {
  settings::GridSettings grid = settingsGrid;
  if (page == ecs::nullEntity || !registry.valid(page)) return grid;
  const auto* props = registry.tryGet<designblocks::Page>(page);
  if (props == nullptr || props->guides.source != designblocks::PageGuidesSource::Custom) return grid;
  // The flag is copied too, so a Custom page with its grid off overrides an engine grid that is
  // on.
  grid.enabled = props->guides.gridEnabled;
  grid.color = props->guides.gridColor;
  grid.spacingX = props->guides.gridSpacingX;
  grid.spacingY = props->guides.gridSpacingY;
  grid.snapEnabled = props->guides.gridSnapEnabled;
  return grid;
}

}  // namespace qor::editor
