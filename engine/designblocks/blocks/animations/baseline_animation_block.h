// The baseline in and out animation, which moves a block's content along a
// baseline, and its document form.
#pragma once

#include "engine/designblocks/blocks/animations/animation_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kBaselineAnimationBlockKey = "//velmar.qor/animation/baseline";

class BaselineAnimationBlock final : public AnimationBlock<BaselineAnimationBlock, BaselineAnimation> {};

// "version", "direction".
// A read that fails throws as the value forms do (types/json_forms.h) and
// leaves the props as they were; a direction outside its enumeration is
// refused.
inline constexpr int kBaselineVersion = 1;
void writeBaselineAnimation(cereal::JSONOutputArchive& archive, const BaselineAnimation& props);
void readBaselineAnimation(cereal::JSONInputArchive& archive, BaselineAnimation& props);

}  // namespace qor::designblocks
