// What the baseline, block swipe text, blur, crop zoom, blur loop and
// breathing loop animations do at one moment, as functions of their props
// and the evaluation state. Their block types (one header each in this
// folder) read the components and call these.
#pragma once

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/types/value_types.h"

namespace qor::designblocks::animmath {

// The two fixed curves that these animations evaluate themselves: the cubic
// Bezier (0.42, 0, 0.58, 1) and the symmetric quintic. Both give 0 at 0 and
// 1 at 1; the Bezier saturates outside [0, 1].
float easeInOut(float t);
float easeInOutQuint(float t);

// The shown fraction of an in animation is e, of any other 1 - e.
float shownFraction(animation::AnimationKind kind, float easedProgress);

// Baseline: writes clipRect and the moved position. `outsets` are the
// visual outsets (left, top, right, bottom); `localToParent` is the target's
// transform. A direction outside the four writes no clip and keeps the
// position. A transform that cannot be inverted leaves the position alone.
void evaluateBaseline(const BaselineAnimation& props, const AnimationEvaluation& evaluation,
                      const glm::mat4& localToParent, const glm::vec4& outsets, glm::vec2 position, glm::vec2 size,
                      animation::AnimationOverrides& overrides);

// Block swipe text: writes blockSwipe, and opacity 0 while the content is
// covered. A direction outside the four writes nothing.
void evaluateBlockSwipe(const BlockSwipeTextAnimation& props, const AnimationEvaluation& evaluation,
                        animation::AnimationOverrides& overrides);

// Blur: writes blur, and the faded opacity from `baseOpacity` when `fade`.
void evaluateBlur(const BlurAnimation& props, const AnimationEvaluation& evaluation, float baseOpacity,
                  animation::AnimationOverrides& overrides);

// Crop zoom: the animated crop that keeps the content point under the frame
// centre fixed. A frame of zero or non-finite width or height keeps the
// translation and only scales.
types::Crop cropZoomCrop(const CropZoomAnimation& props, const AnimationEvaluation& evaluation,
                         const types::Crop& crop, glm::vec2 frameSize);
// The faded opacity of a crop zoom, or nothing without `fade`.
std::optional<float> cropZoomOpacity(const CropZoomAnimation& props, const AnimationEvaluation& evaluation,
                                     float baseOpacity);

// Blur loop: 0 at the period's ends, the clamped intensity half way.
float blurLoopBlur(const BlurLoopAnimation& props, float progress);

// Breathing loop: the scale factor, 1 at the period's ends and
// 1.25 (1 - i) + 2.5 i half way.
float breathingFactor(const BreathingLoopAnimation& props, float progress);

// The values the target's scale and position are taken from.
struct ScaleAboutCenterInput {
  glm::vec2 position{0.0f, 0.0f};  // the frame position (translation of LocalToParent)
  glm::vec2 scale{1.0f, 1.0f};     // Scale of the block
  float rotation = 0.0f;           // about z, radians
  glm::vec2 size{0.0f, 0.0f};      // frame size
};
// Multiplies the scale overrides (1 where unset) by `factor` and sets the
// position overrides so that the scaled frame keeps its centre. Current
// overrides take the place of the input's values. A non-finite or
// non-positive factor changes nothing.
void scaleOverridesAboutCenter(const ScaleAboutCenterInput& input, animation::AnimationOverrides& overrides,
                               float factor);

}  // namespace qor::designblocks::animmath
