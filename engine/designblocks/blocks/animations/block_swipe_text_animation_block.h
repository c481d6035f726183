// The block swipe text in and out animation, which sweeps a coloured block
// over the text, and its document form.
#pragma once

#include "engine/designblocks/blocks/animations/animation_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kBlockSwipeTextAnimationBlockKey = "//velmar.qor/animation/block_swipe_text";

class BlockSwipeTextAnimationBlock final
    : public AnimationBlock<BlockSwipeTextAnimationBlock, BlockSwipeTextAnimation> {};

// "version", "direction", "useTextColor", "blockColor".
// A read that fails throws as the value forms do (types/json_forms.h) and
// leaves the props as they were; a direction outside its enumeration is
// refused.
inline constexpr int kBlockSwipeTextVersion = 1;
void writeBlockSwipeTextAnimation(cereal::JSONOutputArchive& archive, const BlockSwipeTextAnimation& props);
void readBlockSwipeTextAnimation(cereal::JSONInputArchive& archive, BlockSwipeTextAnimation& props);

}  // namespace qor::designblocks
