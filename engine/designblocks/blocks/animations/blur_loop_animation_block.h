// The blur loop animation and its document form.
#pragma once

#include "engine/designblocks/blocks/animations/animation_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kBlurLoopAnimationBlockKey = "//velmar.qor/animation/blur_loop";

class BlurLoopAnimationBlock final : public AnimationBlock<BlurLoopAnimationBlock, BlurLoopAnimation> {};

// "version", "intensity". A read that fails throws as the value forms do
// (types/json_forms.h) and leaves the props as they were.
inline constexpr int kBlurLoopVersion = 1;
void writeBlurLoopAnimation(cereal::JSONOutputArchive& archive, const BlurLoopAnimation& props);
void readBlurLoopAnimation(cereal::JSONInputArchive& archive, BlurLoopAnimation& props);

}  // namespace qor::designblocks
