// Applying a block's in, out and loop animations at its local time: the
// progress windows, the easing, the text hand-off and the animated state the
// renderer draws. The block's own components are never changed; the results
// are the block's transient AnimationOverrides and the state built from them.
#pragma once

#include <array>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/base/design_block.h"

namespace qor::animation {

// The raw progress of an animation of duration `duration` at the block's
// local time `time`, or nothing outside its window or for a duration that is
// NaN or not positive. In: time / duration, up to 1 + 2^-23 (no lower
// bound). Out: (time - (blockDuration - duration)) / duration, from -2^-23
// (no upper bound). Loop: the fractional part of time / duration.
std::optional<float> animationProgress(AnimationKind kind, float time, double duration, double blockDuration);

// The block's local time narrowed to single precision, 0 without one.
float localAnimationTime(const ecs::Registry& registry, ecs::Entity block);

// Whether block animations play: the setting "blockAnimations/enabled" is
// on and the engine is not generating thumbnails. Needs the main entities
// in `services` (false without them).
bool blockAnimationsActive(core::ServiceRegistry& services);

// Replaces the block's AnimationOverrides by what its live in, out and loop
// animations (in this order) write at local time `time`. While `exporting`,
// animations not included in export are skipped. A text block hands its
// per-unit animations to the text renderer (the overrides then hold only
// `textAnimation`). True when any animation was applied.
bool applyBlockAnimations(designblocks::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& types,
                          ecs::Entity block, float time, bool exporting);

// What a renderer draws for an animated block.
struct AnimatedBlockState {
  glm::vec2 position{0.0f, 0.0f};  // frame origin (in the parent's space)
  glm::vec2 size{0.0f, 0.0f};      // frame size
  glm::vec3 scale{1.0f, 1.0f, 1.0f};
  std::optional<float> rotation;   // about z, radians; replaces the block's rotation when set
  float opacity = 1.0f;
  std::array<float, 4> clipRect{0.0f, 0.0f, 1.0f, 1.0f};  // visible part, fractions of the frame
  float blurSigma = 0.0f;          // Gaussian blur sigma in x and y; 0 for none
  bool animated = false;           // whether any animation applied
};

// The block's animated state at local time `localTime` (its own frame,
// scale and opacity where no animation overrides them). Needs the scene's
// entities and the DesignBlocksRegistry in `services`. The block's
// AnimationOverrides are left as the animations wrote them.
AnimatedBlockState animatedBlockState(core::ServiceRegistry& services, ecs::Entity block, double localTime,
                                      bool exporting = false);

// The same at the block's current LocalPlaybackTime.
AnimatedBlockState animatedBlockState(core::ServiceRegistry& services, ecs::Entity block, bool exporting = false);

struct AnimationOverrides;

// The Gaussian sigma of the blur the overrides ask for (their blur runs 0
// to 1); 0 for none.
float animatedBlurSigma(const AnimationOverrides& overrides);

}  // namespace qor::animation
