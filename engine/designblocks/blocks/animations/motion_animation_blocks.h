// The pop, spin and Ken Burns in and out animations. Pop grows the block out
// of its centre with a springy overshoot, spin turns it about its centre,
// Ken Burns zooms and pans the fill's content inside the unchanged frame
// (it writes the block's animated crop, never its own Crop).
#pragma once

#include "engine/designblocks/blocks/animations/animation_block.h"
#include "engine/model/animation/animation_components.h"
#include "engine/types/value_types.h"

namespace qor::designblocks {

inline constexpr const char* kPopAnimationBlockKey = "//velmar.qor/animation/pop";
inline constexpr const char* kSpinAnimationBlockKey = "//velmar.qor/animation/spin";
inline constexpr const char* kKenBurnsAnimationBlockKey = "//velmar.qor/animation/ken_burns";

// No easing component: the spring curves are fixed.
class PopAnimationBlock final : public AnimationBlock<PopAnimationBlock, PopAnimation> {};

class SpinAnimationBlock final : public AnimationBlock<SpinAnimationBlock, SpinAnimation> {};

class KenBurnsAnimationBlock final : public AnimationBlock<KenBurnsAnimationBlock, KenBurnsAnimation> {};

namespace kenburns {

// The animated crop of a frame of size `frameSize` whose own crop is `crop`
// and whose transform is `localToParent`, at eased progress `e`. A frame
// of zero or non-finite size keeps the block's own crop.
types::Crop animatedCrop(const KenBurnsAnimation& props, bool in, float e, const types::Crop& crop,
                         glm::vec2 frameSize, const glm::mat4& localToParent);

}  // namespace kenburns

}  // namespace qor::designblocks
