// The slot an animation asset goes into, as its meta entry "mode" names it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ecs/entity.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/result/result.h"

namespace qor::assetapply {

enum class AnimationMode : std::uint8_t { In = 0, Out = 1, Loop = 2 };

// Exactly "in", "out" or "loop"; any other text gives
// "BLOCK.ANIMATION_UNKNOWN_MODE" naming it.
Result<AnimationMode> animationModeFromString(const std::string& text);

// The entity in the mode's slot.
ecs::Entity animationInSlot(const animation::BlockAnimations& animations, AnimationMode mode);

// The type key of an animation type word ("fade" gives
// "//velmar.qor/animation/fade").
std::string animationTypeKey(const std::string& typeWord);

}  // namespace qor::assetapply
