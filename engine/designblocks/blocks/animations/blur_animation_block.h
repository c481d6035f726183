// The blur in and out animation and its document form.
#pragma once

#include "engine/designblocks/blocks/animations/animation_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kBlurAnimationBlockKey = "//velmar.qor/animation/blur";

class BlurAnimationBlock final : public AnimationBlock<BlurAnimationBlock, BlurAnimation> {};

// "version", "intensity", "fade"; version 1 has no "fade": it reads as
// false. A read that fails throws as the value forms do
// (types/json_forms.h) and leaves the props as they were.
inline constexpr int kBlurAnimationVersion = 2;
void writeBlurAnimation(cereal::JSONOutputArchive& archive, const BlurAnimation& props);
void readBlurAnimation(cereal::JSONInputArchive& archive, BlurAnimation& props);

}  // namespace qor::designblocks
