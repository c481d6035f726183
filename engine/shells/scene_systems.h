// The scene systems the engine's schedule names: the archival system
// (engine/archives/), the scene property change system and the sorting
// order system (engine/scene/). Their records are in engine/model/scene/.
#pragma once

#include "engine/archives/archival_system.h"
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
