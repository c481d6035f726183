// The loop animations: fade, jump, pulsating, sway, spin and squeeze loops,
// driven by the progress within the current cycle (the cycle is the
// animation's Duration), and the scale loop, which plays one timeline over
// the block's local time instead. Each writes the block's AnimationOverrides
// after the block's in and out animations of the same frame, starting from
// what those wrote.
#pragma once

#include "engine/designblocks/blocks/animations/animation_block.h"
#include "engine/model/animation/animation_components.h"

namespace qor::designblocks {

inline constexpr const char* kFadeLoopAnimationBlockKey = "//velmar.qor/animation/fade_loop";
inline constexpr const char* kJumpLoopAnimationBlockKey = "//velmar.qor/animation/jump_loop";
inline constexpr const char* kPulsatingLoopAnimationBlockKey = "//velmar.qor/animation/pulsating_loop";
inline constexpr const char* kSwayLoopAnimationBlockKey = "//velmar.qor/animation/sway_loop";
inline constexpr const char* kSpinLoopAnimationBlockKey = "//velmar.qor/animation/spin_loop";
inline constexpr const char* kSqueezeLoopAnimationBlockKey = "//velmar.qor/animation/squeeze_loop";
inline constexpr const char* kScaleLoopAnimationBlockKey = "//velmar.qor/animation/scale_loop";

// Opacity from 0 to the block's own and back, over each half of the cycle.
class FadeLoopAnimationBlock final : public AnimationBlock<FadeLoopAnimationBlock, FadeLoopAnimation> {};
// Swings by the intensity times the frame's height (up, down) or width
// (left, right) around the position written so far.
class JumpLoopAnimationBlock final : public AnimationBlock<JumpLoopAnimationBlock, JumpLoopAnimation> {};
// Grows to 1.25 .. 2.5 in the first third of the cycle and back.
class PulsatingLoopAnimationBlock final : public AnimationBlock<PulsatingLoopAnimationBlock, PulsatingLoopAnimation> {};
// Tilts between -phi and +phi (pi/12 .. pi/4) about the centre.
class SwayLoopAnimationBlock final : public AnimationBlock<SwayLoopAnimationBlock, SwayLoopAnimation> {};
// One full turn per cycle about the centre.
class SpinLoopAnimationBlock final : public AnimationBlock<SpinLoopAnimationBlock, SpinLoopAnimation> {};
// Squeezed vertically at the cycle's ends, horizontally half way.
class SqueezeLoopAnimationBlock final : public AnimationBlock<SqueezeLoopAnimationBlock, SqueezeLoopAnimation> {};

// Waits startDelay, eases from startScale to endScale over easingDuration,
// holds, eases back and stays; on the block's local time, not the cycle.
class ScaleLoopAnimationBlock final : public AnimationBlock<ScaleLoopAnimationBlock, ScaleLoopAnimation> {};

namespace loops {

// The ease-in-out value of the half cycle that t lies in: EaseInOut(2 t)
// for t <= 0.5, EaseInOut(2 (t - 0.5)) after.
float halfCycle(float t);

// The scale factor of a scale loop at local time `time` with easing curve
// `easing` (Algorithms of the scale loop: delay, ease, hold, ease back).
float scaleLoopFactor(const ScaleLoopAnimation& props, animation::AnimationEasing easing, float time);

}  // namespace loops

}  // namespace qor::designblocks
