// The breathing loop animation and its document form.
#pragma once

#include "engine/designblocks/blocks/animations/animation_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kBreathingLoopAnimationBlockKey = "//velmar.qor/animation/breathing_loop";

class BreathingLoopAnimationBlock final : public AnimationBlock<BreathingLoopAnimationBlock, BreathingLoopAnimation> {};

// "version", "intensity". A read that fails throws as the value forms do
// (types/json_forms.h) and leaves the props as they were.
inline constexpr int kBreathingLoopVersion = 1;
void writeBreathingLoopAnimation(cereal::JSONOutputArchive& archive, const BreathingLoopAnimation& props);
void readBreathingLoopAnimation(cereal::JSONInputArchive& archive, BreathingLoopAnimation& props);

}  // namespace qor::designblocks
