// The animation system the engine's render group runs. Owed by the effect,
// blur and animation blocks: until they are built it animates nothing.
#pragma once

#include "engine/shells/components_animation.h"
#include "engine/shells/events_components.h"
#include "engine/shells/shell_systems.h"

namespace qor::animation {

class AnimationSystem final : public shells::UnbuiltSystem<AnimationSystem> {};

}  // namespace qor::animation
