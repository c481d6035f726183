// The animation system the engine's render group runs. Owed by the effect,
// blur and animation blocks: until they are built it animates nothing.
#pragma once

#include "engine/assets/asset_registry.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/shells/shell_systems.h"

namespace qor::animation {

class AnimationSystem final : public shells::UnbuiltSystem<AnimationSystem> {};

}  // namespace qor::animation
