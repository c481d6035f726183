// The scene systems the engine's schedule names, owed by the scene archives
// area (the archival system): until it is built it does nothing. Their
// records are in engine/model/scene/; the scene property change system and
// the sorting order system are built (engine/scene/).
#pragma once

#include "engine/assets/asset_registry.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"
#include "engine/shells/shell_systems.h"

namespace qor::scene::archival {

class ArchivalSystem final : public shells::UnbuiltSystem<ArchivalSystem> {};

}  // namespace qor::scene::archival
