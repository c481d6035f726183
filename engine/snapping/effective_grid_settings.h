// Which layout grid applies to a page: the page's own grid when its guides
// are Custom, else the grid of the engine settings. The grid drawing and
// grid snapping both ask this one function.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/ecs/fwd.h"
#include "engine/entities/entities_fwd.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::editor {

// All or nothing: a live page with Custom guides replaces every field of
// the settings' grid, spacing included, as stored (no clamping). The null
// entity, a dead entity or one without Page props yields the settings'
// grid.
settings::GridSettings getEffectiveGridSettings(const entities::SceneEntitiesService& scene, ecs::Entity page,
                                                const settings::QORSettings& settings);
// The same for the page of `registry` under the settings' grid `grid`.
settings::GridSettings getEffectiveGridSettings(const ecs::Registry& registry, ecs::Entity page,
                                                const settings::GridSettings& grid);

}  // namespace qor::editor
