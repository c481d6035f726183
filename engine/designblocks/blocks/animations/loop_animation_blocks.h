// The loop animations: fade, jump, pulsating, sway, spin and squeeze loops,
// driven by the progress within the current cycle (the cycle is the
// animation's Duration), and the scale loop, which plays one timeline over
// the block's local time instead. Each writes the block's AnimationOverrides
// after the block's in and out animations of the same frame, starting from
// what those wrote.
#pragma once

#include "engine/designblocks/model/design_block.h"
#include "engine/model/animation/animation_components.h"

namespace qor::designblocks {

inline constexpr const char* kFadeLoopAnimationBlockKey = "//velmar.qor/animation/fade_loop";
inline constexpr const char* kJumpLoopAnimationBlockKey = "//velmar.qor/animation/jump_loop";
inline constexpr const char* kPulsatingLoopAnimationBlockKey = "//velmar.qor/animation/pulsating_loop";
inline constexpr const char* kSwayLoopAnimationBlockKey = "//velmar.qor/animation/sway_loop";
inline constexpr const char* kSpinLoopAnimationBlockKey = "//velmar.qor/animation/spin_loop";
inline constexpr const char* kSqueezeLoopAnimationBlockKey = "//velmar.qor/animation/squeeze_loop";
inline constexpr const char* kScaleLoopAnimationBlockKey = "//velmar.qor/animation/scale_loop";

#define QOR_LOOP_ANIMATION_BLOCK(Name)                                                                          \
  class Name##LoopAnimationBlock final : public DesignBlock<Name##LoopAnimationBlock, Name##LoopAnimation> {    \
   public:                                                                                                       \
    void addComponents(SceneEntitiesService& entities, Entity entity) const override;                           \
    void applyAnimation(Entity animation, Entity target, SceneEntitiesService& entities,                        \
                        const AnimationEvaluation& evaluation) const override;                                  \
    void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,                         \
                   Entity entity) const override;                                                                \
    void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,                        \
                     Entity entity) const override;                                                              \
  }

// Opacity from 0 to the block's own and back, over each half of the cycle.
QOR_LOOP_ANIMATION_BLOCK(Fade);
// Swings by the intensity times the frame's height (up, down) or width
// (left, right) around the position written so far.
QOR_LOOP_ANIMATION_BLOCK(Jump);
// Grows to 1.25 .. 2.5 in the first third of the cycle and back.
QOR_LOOP_ANIMATION_BLOCK(Pulsating);
// Tilts between -phi and +phi (pi/12 .. pi/4) about the centre.
QOR_LOOP_ANIMATION_BLOCK(Sway);
// One full turn per cycle about the centre.
QOR_LOOP_ANIMATION_BLOCK(Spin);
// Squeezed vertically at the cycle's ends, horizontally half way.
QOR_LOOP_ANIMATION_BLOCK(Squeeze);

#undef QOR_LOOP_ANIMATION_BLOCK

// Waits startDelay, eases from startScale to endScale over easingDuration,
// holds, eases back and stays; on the block's local time, not the cycle.
class ScaleLoopAnimationBlock final : public DesignBlock<ScaleLoopAnimationBlock, ScaleLoopAnimation> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void evaluateAnimation(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                         AnimationTarget target) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

namespace loops {

// The ease-in-out value of the half cycle that t lies in: EaseInOut(2 t)
// for t <= 0.5, EaseInOut(2 (t - 0.5)) after.
float halfCycle(float t);

// The scale factor of a scale loop at local time `time` with easing curve
// `easing` (Algorithms of the scale loop: delay, ease, hold, ease back).
float scaleLoopFactor(const ScaleLoopAnimation& props, animation::AnimationEasing easing, float time);

}  // namespace loops

}  // namespace qor::designblocks
