/*
 * Drives the looping animations, which turn the progress within one cycle into opacity, position,
 * scale or rotation overrides of the target. Most of the curves are built from two mirrored
 * halves: halfCycle eases each half from 0 to 1, and the caller swaps the end values for the
 * second, so the cycle ends where it began. The motions combine with what the overrides already
 * hold, so the order in which animations are applied to one target matters. Results are written
 * through writeOverrides, after the settings have been read and the curve evaluated.
 */
#include "engine/designblocks/blocks/animations/loop_animation_blocks.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_block_members.h"
#include "engine/designblocks/blocks/animations/easing.h"
#include "engine/designblocks/blocks/animations/loop_placement.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;
using animation::AnimationEasing;
using animation::AnimationOverrides;

namespace {

constexpr float kTwoPi = 6.2831855f;

// The components of a new loop block whose cycle lasts `cycle` seconds.
constexpr renderblocks::AnimationDefaults loopComponents(float cycle) {
  // The duration is that of one full cycle, there and back, not of a single half.
  return {.loop = true, .text = false, .easing = false, .duration = cycle, .textProps = false};
}

// NaN is caught first because std::clamp would hand it on unchanged.
float loopClamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// The middle, t = 0.5, counts as the first half. halfCycle and its callers must share this test;
// if they disagreed at the middle, the value would jump to the wrong end for that moment.
bool firstHalf(float t) { return t <= 0.5f; }

// Runs `write` on the target's overrides (added when missing) and signals
// their update once.
template <typename Write>
void writeOverrides(SceneEntitiesService& entities, Entity target, Write&& write) {
  auto& registry = entities.registry;
  // The component has to exist before patch is called. The patch takes place even if the callback
  // decides to change nothing.
  registry.getOrEmplace<AnimationOverrides>(target);
  registry.patch<AnimationOverrides>(target, write);
}

template <typename E>
E loopReadLowByte(In& archive, const char* name) {
  // Keeps the low byte, so 257 is read as 1. Numbers outside the enumeration pass through, and the
  // code using the direction has to cope with them.
  return static_cast<E>(static_cast<std::uint8_t>(readUint(archive, name) & 0xffu));
}

// The document form of a loop whose only setting is its intensity.
template <typename Props>
void writeLoopIntensityForm(Out& archive, const Props& props) {
  writeVersion(archive, 1);
  writeFloat(archive, "intensity", props.intensity);
}

template <typename Props>
void readLoopIntensityForm(In& archive, Props& props) {
  readVersion(archive);
  props.intensity = readFloat(archive, "intensity");
}

// Loops fill the apply slot: they receive the target entity and update its overrides component
// themselves.
template <typename P>
constexpr AnimationSetup<P> loopSetup(float cycle, void (*write)(Out&, const P&), void (*read)(In&, P&),
                                      typename AnimationSetup<P>::Apply apply) {
  return {.components = loopComponents(cycle), .write = write, .read = read, .apply = apply};
}

// P needs a float member named intensity, which the shared reader and writer access.
template <typename P>
constexpr AnimationSetup<P> intensityLoopSetup(float cycle, typename AnimationSetup<P>::Apply apply) {
  return loopSetup<P>(cycle, writeLoopIntensityForm<P>, readLoopIntensityForm<P>, apply);
}

template <typename P>
constexpr AnimationSetup<P> fieldlessLoopSetup(float cycle, typename AnimationSetup<P>::Apply apply) {
  return loopSetup<P>(cycle, writeVersionOnlyForm<P>, readVersionOnlyForm<P>, apply);
}

}  // namespace

namespace loops {

float halfCycle(float t) {
  // Each half is stretched to the full range: t = 0.25 and t = 0.75 both give x = 0.5. At t = 0.5
  // the result is 1 and just after it starts again near 0, so callers have to reverse their blend
  // in the second half to stay continuous.
  const float x = firstHalf(t) ? 2.0f * t : 2.0f * (t - 0.5f);
  return animation::evaluateEasing(AnimationEasing::EaseInOut, x);
}

}  // namespace loops

// --- fade loop ---------------------------------------------------------------

// First half c e, second half c (1 - e), c the block's opacity.
static void applyFadeLoop(Entity /*animation*/, Entity target, SceneEntitiesService& entities,
                          const AnimationEvaluation& evaluation) {
  // The raw progress is used, since halfCycle applies its own easing to each half; eased progress
  // would shift the middle of the cycle.
  const float t = evaluation.progress;
  const float e = loops::halfCycle(t);
  const float c = renderblocks::targetOpacity(entities, target);
  // With an opacity of 0.8 the value goes from 0 at the start to 0.8 at the middle and back to 0.
  const float opacity = firstHalf(t) ? c * e : c * (1.0f - e);
  writeOverrides(entities, target, [&](AnimationOverrides& o) {
    if (std::isfinite(opacity)) o.opacity = opacity;
  });
}

template <> constexpr auto kAnimationSetup<FadeLoopAnimationBlock> =
    fieldlessLoopSetup<FadeLoopAnimation>(1.2f, applyFadeLoop);
template class AnimationBlock<FadeLoopAnimationBlock, FadeLoopAnimation>;

// --- jump loop ---------------------------------------------------------------

// A = clamp(intensity) times the frame's height (up, down) or width (right,
// left); L runs 0 -> 2A -> 0 over the halves; the offset A - L (up) swings
// from A below the base position to A above it and back. The base is the
// x and y written so far, else the block's translation.
static void applyJumpLoop(Entity animation, Entity target, SceneEntitiesService& entities,
                          const AnimationEvaluation& evaluation) {
  auto& registry = entities.registry;
  const auto* props = std::as_const(registry).tryGet<JumpLoopAnimation>(animation);
  if (props == nullptr) return;
  const auto* frame = std::as_const(registry).tryGet<DesignBlockFrame>(target);
  if (frame == nullptr) return;
  const JumpLoopAnimationDirection direction = props->direction;
  const float intensity = loopClamp01(props->intensity);
  float amplitude = 0.0f;
  switch (direction) {
    case JumpLoopAnimationDirection::Up:
    case JumpLoopAnimationDirection::Down: amplitude = intensity * frame->dimensions.y; break;
    case JumpLoopAnimationDirection::Right:
    case JumpLoopAnimationDirection::Left: amplitude = intensity * frame->dimensions.x; break;
    // An unknown direction leaves the amplitude at 0, and the second switch leaves the offset at
    // 0, so the block is written at its base position.
    default: break;
  }
  const float t = evaluation.progress;
  const float e = loops::halfCycle(t);
  // For intensity 0.5 and a height of 100 the amplitude is 50 and the travel runs from 0 to 100
  // and back. Going up, the offset in y is 50 at the start, -50 at the middle and 50 again at the
  // end; y grows downwards, so 50 is below the base.
  const float travel = firstHalf(t) ? 2.0f * amplitude * e : 2.0f * amplitude * (1.0f - e);
  glm::vec2 offset(0.0f);
  switch (direction) {
    case JumpLoopAnimationDirection::Up: offset = {0.0f, amplitude - travel}; break;
    case JumpLoopAnimationDirection::Right: offset = {travel - amplitude, 0.0f}; break;
    case JumpLoopAnimationDirection::Down: offset = {0.0f, travel - amplitude}; break;
    case JumpLoopAnimationDirection::Left: offset = {amplitude - travel, 0.0f}; break;
    default: break;
  }
  glm::vec2 translation(0.0f);
  // The fourth column of the matrix holds the translation. A target without a transform starts
  // from (0, 0).
  if (const auto* m = std::as_const(registry).tryGet<scene::LocalToParent>(target)) translation = {m->value[3].x, m->value[3].y};
  writeOverrides(entities, target, [&](AnimationOverrides& o) {
    // The offset is added to a position that is already overridden, which lets a jump ride on
    // another movement. For the same reason, applying it twice to the same overrides adds the
    // offset twice.
    const float x = o.positionX.value_or(translation.x) + offset.x;
    const float y = o.positionY.value_or(translation.y) + offset.y;
    // Both sums are tested before either is stored, so x and y change together or not at all.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    o.positionX = x;
    o.positionY = y;
  });
}

static void writeJumpLoop(Out& archive, const JumpLoopAnimation& props) {
  writeVersion(archive, 1);
  writeFloat(archive, "intensity", props.intensity);
  writeUint(archive, "direction", static_cast<std::uint32_t>(props.direction));
}

static void readJumpLoop(In& archive, JumpLoopAnimation& props) {
  readVersion(archive);
  props.intensity = readFloat(archive, "intensity");
  props.direction = loopReadLowByte<JumpLoopAnimationDirection>(archive, "direction");
}

template <> constexpr auto kAnimationSetup<JumpLoopAnimationBlock> =
    loopSetup(1.2f, writeJumpLoop, readJumpLoop, applyJumpLoop);
template class AnimationBlock<JumpLoopAnimationBlock, JumpLoopAnimation>;

// --- pulsating loop ----------------------------------------------------------

// Peak S = 1.25 (1 - f) + 2.5 f; grows from 1 to S with EaseOut over the
// first third of the cycle and shrinks back over the rest.
static void applyPulsatingLoop(Entity animation, Entity target, SceneEntitiesService& entities,
                               const AnimationEvaluation& evaluation) {
  auto& registry = entities.registry;
  const auto* props = std::as_const(registry).tryGet<PulsatingLoopAnimation>(animation);
  if (props == nullptr) return;
  const float f = loopClamp01(props->intensity);
  // Intensity 0 gives a peak of 1.25, 0.5 gives 1.875 and 1 gives 2.5, so the pulse stays visible
  // at the lowest setting.
  const float peak = 1.25f * (1.0f - f) + 2.5f * f;
  constexpr float kThird = 0.33333334f;
  const float t = evaluation.progress;
  float s = 1.0f;
  // The cycle is split at a third, not in the middle, so halfCycle does not fit here. The factor 3
  // stretches the first part to the range 0 to 1, and 1.5 does the same for the remaining two
  // thirds. Both branches give the peak at the split, and the scale is 1 at either end.
  if (t <= kThird) {
    const float e = animation::evaluateEasing(AnimationEasing::EaseOut, 3.0f * t);
    s = peak * e + (1.0f - e);
  } else {
    const float e = animation::evaluateEasing(AnimationEasing::EaseOut, (t - kThird) * 1.5f);
    s = peak * (1.0f - e) + e;
  }
  writeOverrides(entities, target, [&](AnimationOverrides& o) {
    loops::Placement placement;
    // The placement is determined inside the callback because it takes the overrides as they stand
    // at this moment. If none can be had, the scale is left alone.
    if (loops::currentPlacement(registry, target, o, placement)) loops::scaleAboutCentre(placement, s, s, o);
  });
}

template <> constexpr auto kAnimationSetup<PulsatingLoopAnimationBlock> =
    intensityLoopSetup<PulsatingLoopAnimation>(0.6f, applyPulsatingLoop);
template class AnimationBlock<PulsatingLoopAnimationBlock, PulsatingLoopAnimation>;

// --- sway loop ---------------------------------------------------------------

// phi = pi/12 (1 - f) + pi/4 f; the tilt runs -phi -> +phi -> -phi.
static void applySwayLoop(Entity animation, Entity target, SceneEntitiesService& entities,
                          const AnimationEvaluation& evaluation) {
  auto& registry = entities.registry;
  const auto* props = std::as_const(registry).tryGet<SwayLoopAnimation>(animation);
  if (props == nullptr) return;
  const float f = loopClamp01(props->intensity);
  // The limits are 15 and 45 degrees in radians; intensity 0.5 tilts by 30 degrees to each side.
  // Even intensity 0 sways.
  const float phi = 0.2617994f * (1.0f - f) + 0.7853982f * f;
  const float t = evaluation.progress;
  const float e = loops::halfCycle(t);
  // The first half is phi (2e - 1) and the second phi (1 - 2e). The block is upright at e = 0.5,
  // and the cycle starts and ends at -phi, so a repeat shows no jump.
  const float d = firstHalf(t) ? phi * e - phi * (1.0f - e) : phi * (1.0f - e) - phi * e;
  writeOverrides(entities, target, [&](AnimationOverrides& o) {
    loops::Placement placement;
    if (loops::currentPlacement(registry, target, o, placement)) loops::rotateAboutCentre(placement, d, o);
  });
}

template <> constexpr auto kAnimationSetup<SwayLoopAnimationBlock> =
    intensityLoopSetup<SwayLoopAnimation>(1.2f, applySwayLoop);
template class AnimationBlock<SwayLoopAnimationBlock, SwayLoopAnimation>;

// --- spin loop ---------------------------------------------------------------

// d = u 2 pi for clockwise, -u 2 pi otherwise, u the eased progress.
static void applySpinLoop(Entity animation, Entity target, SceneEntitiesService& entities,
                          const AnimationEvaluation& evaluation) {
  auto& registry = entities.registry;
  const auto* props = std::as_const(registry).tryGet<SpinLoopAnimation>(animation);
  if (props == nullptr) return;
  // Unlike the other loops this one uses the eased progress directly. It needs no return half,
  // because a full turn ends in the orientation it started from.
  const float u = evaluation.easedProgress;
  // Whatever is not Clockwise turns the other way, including a number read from a document that
  // matches no direction.
  const float d = props->direction == SpinAnimationDirection::Clockwise ? u * kTwoPi : u * -kTwoPi;
  writeOverrides(entities, target, [&](AnimationOverrides& o) {
    loops::Placement placement;
    if (loops::currentPlacement(registry, target, o, placement)) loops::rotateAboutCentre(placement, d, o);
  });
}

static void writeSpinLoop(Out& archive, const SpinLoopAnimation& props) {
  writeVersion(archive, 1);
  writeUint(archive, "direction", static_cast<std::uint32_t>(props.direction));
}

static void readSpinLoop(In& archive, SpinLoopAnimation& props) {
  readVersion(archive);
  props.direction = loopReadLowByte<SpinAnimationDirection>(archive, "direction");
}

template <> constexpr auto kAnimationSetup<SpinLoopAnimationBlock> =
    loopSetup(1.2f, writeSpinLoop, readSpinLoop, applySpinLoop);
template class AnimationBlock<SpinLoopAnimationBlock, SpinLoopAnimation>;

// --- squeeze loop ------------------------------------------------------------

// (sx, sy) runs (1, 0.7) -> (0.7, 1) -> (1, 0.7) about the centre.
static void applySqueezeLoop(Entity /*animation*/, Entity target, SceneEntitiesService& entities,
                             const AnimationEvaluation& evaluation) {
  auto& registry = entities.registry;
  constexpr float kSqueeze = 0.7f;
  const float t = evaluation.progress;
  const float e = loops::halfCycle(t);
  // The two scales move against each other and add up to 1.7 throughout: (1, 0.7) at the start,
  // (0.85, 0.85) at e = 0.5 and (0.7, 1) at the middle of the cycle. A change to one formula needs
  // its mirror image in the other.
  const float sx = firstHalf(t) ? kSqueeze * e + (1.0f - e) : kSqueeze * (1.0f - e) + e;
  const float sy = firstHalf(t) ? kSqueeze * (1.0f - e) + e : kSqueeze * e + (1.0f - e);
  writeOverrides(entities, target, [&](AnimationOverrides& o) {
    loops::Placement placement;
    if (loops::currentPlacement(registry, target, o, placement)) loops::scaleAboutCentre(placement, sx, sy, o);
  });
}

// The squeeze strength is a constant of the function, not a setting, so the document form holds a
// version and no fields.
template <> constexpr auto kAnimationSetup<SqueezeLoopAnimationBlock> =
    fieldlessLoopSetup<SqueezeLoopAnimation>(1.2f, applySqueezeLoop);
template class AnimationBlock<SqueezeLoopAnimationBlock, SqueezeLoopAnimation>;

}  // namespace qor::designblocks
