// The in and out animations that move, scale, clip or fade a whole block:
// fade, slide, pan, wipe, zoom and grow. Each writes absolute values into
// the target's AnimationOverrides from the eased progress t of its
// evaluation; an in animation (kind In) plays towards the block's own state,
// every other kind away from it.
#pragma once

#include "engine/designblocks/blocks/animations/animation_block.h"
#include "engine/model/animation/animation_components.h"

namespace qor::designblocks {

inline constexpr const char* kFadeAnimationBlockKey = "//velmar.qor/animation/fade";
inline constexpr const char* kSlideAnimationBlockKey = "//velmar.qor/animation/slide";
inline constexpr const char* kPanAnimationBlockKey = "//velmar.qor/animation/pan";
inline constexpr const char* kWipeAnimationBlockKey = "//velmar.qor/animation/wipe";
inline constexpr const char* kZoomAnimationBlockKey = "//velmar.qor/animation/zoom";
inline constexpr const char* kGrowAnimationBlockKey = "//velmar.qor/animation/grow";

// Comes in from just outside the visible area of the first ancestor that
// is neither a group nor a track, or leaves to it, along `direction`.
class SlideAnimationBlock final : public AnimationBlock<SlideAnimationBlock, SlideAnimation> {};
// Moves by `distance` times the larger side of the block's page.
class PanAnimationBlock final : public AnimationBlock<PanAnimationBlock, PanAnimation> {};
// Reveals or hides the block behind a moving straight edge (clipRect).
class WipeAnimationBlock final : public AnimationBlock<WipeAnimationBlock, WipeAnimation> {};
// Scales between 2.5 and 1 about the frame's centre.
class ZoomAnimationBlock final : public AnimationBlock<ZoomAnimationBlock, ZoomAnimation> {};
// Scales between `scaleFactor` and 1 about the centre or a corner.
class GrowAnimationBlock final : public AnimationBlock<GrowAnimationBlock, GrowAnimation> {};

// A field-less props record for the fade.
struct FadeAnimation : BaseDesignBlockProps {
  bool operator==(const FadeAnimation&) const = default;
};

// Fades from (in) or to (out) the target's opacity.
class FadeAnimationBlock final : public AnimationBlock<FadeAnimationBlock, FadeAnimation> {};

namespace inout {

// The opacity fade shared by the fade and the `fade` options: t times the
// target's opacity (1 without one) for an in animation, (1 - t) times it
// otherwise.
void applyOpacityFade(SceneEntitiesService& entities, Entity target, const AnimationEvaluation& evaluation,
                      animation::AnimationOverrides& overrides);

// Writes x, y, scaleX and scaleY so that the frame (position, size), scaled
// by (sx, sy) in the block's own coordinates, keeps the point `anchor`
// (fractions of the frame: (0.5, 0.5) is the centre) in place. A transform
// that cannot be inverted, or a result that is not finite, writes nothing.
void scaleAbout(const glm::mat4& localToParent, glm::vec2 position, glm::vec2 size, glm::vec2 anchor, float sx,
                float sy, animation::AnimationOverrides& overrides);

}  // namespace inout

}  // namespace qor::designblocks
