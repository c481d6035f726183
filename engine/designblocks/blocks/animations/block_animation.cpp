/*
 * Evaluates a block's in, out and loop animations at one local time and builds the state to draw
 * from the results. applyBlockAnimations clears the previous transient results, then runs applyOne
 * for each place; applyOne turns time into progress and eased progress and lets the animation's
 * registered block type write its effect. animatedBlockState starts from the block's own frame,
 * scale and opacity, runs that pass and lays the resulting AnimationOverrides on top. The
 * overrides component on the block is the shared channel, so the clearing has to come before the
 * three calls.
 */
#include "engine/designblocks/blocks/animations/block_animation.h"

#include <cmath>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/easing.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/animated_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/settings_access.h"
#include "engine/types/value_types.h"

namespace qor::animation {

using designblocks::AnimationEvaluation;
using designblocks::DesignBlockFrame;
using designblocks::Duration;

namespace {

constexpr const char* kTextBlockKey = "//velmar.qor/text";

// The cast to unsigned turns a negative value into a very large one, so a single comparison limits
// the value to 0 to 15, the sixteen curves evaluateEasing handles.
bool validEasing(AnimationEasing easing) { return static_cast<unsigned>(easing) <= 15u; }

// Returns false without writing anything when the entity is invalid, is left out of the export,
// has no duration, is outside its window or has no registered type.
bool applyOne(designblocks::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& types,
              ecs::Entity block, ecs::Entity anim, AnimationKind kind, float time, bool exporting) {
  auto& registry = entities.registry;
  if (!registry.valid(anim)) return false;
  if (exporting) {
    // An animation without CommonDesignBlockProps counts as exportable.
    const auto* common = std::as_const(registry).tryGet<designblocks::CommonDesignBlockProps>(anim);
    if (common != nullptr && !common->exportable) return false;
  }
  const auto* duration = std::as_const(registry).tryGet<Duration>(anim);
  if (duration == nullptr) return false;
  const auto* blockDuration = std::as_const(registry).tryGet<Duration>(block);
  const auto progress =
      animationProgress(kind, time, duration->value, blockDuration != nullptr ? blockDuration->value : 0.0);
  if (!progress) return false;
  const auto* typeKey = std::as_const(registry).tryGet<designblocks::DesignBlockType>(anim);
  if (typeKey == nullptr) return false;
  designblocks::IDesignBlock* type = types.tryGet(typeKey->key);
  if (type == nullptr) return false;
  AnimationEvaluation evaluation;
  const auto* easing = std::as_const(registry).tryGet<AnimationEasing>(anim);
  // A missing or out-of-range easing falls back to Linear, which makes easedProgress equal to
  // progress.
  evaluation.easing = easing != nullptr && validEasing(*easing) ? *easing : AnimationEasing::Linear;
  evaluation.progress = *progress;
  evaluation.easedProgress = evaluateEasing(evaluation.easing, *progress);
  evaluation.time = time;
  evaluation.kind = kind;
  const auto* blockType = std::as_const(registry).tryGet<designblocks::DesignBlockType>(block);
  // In and out animations on a text block are first offered to the text renderer. If the type
  // declines by returning false, control falls through to the ordinary path below; loops go there
  // directly.
  if (kind != AnimationKind::Loop && blockType != nullptr && blockType->key == kTextBlockKey) {
    TextAnimationOverride text;
    text.animation = anim;
    text.kind = kind;
    text.props = TextAnimationProps{TextAnimationWritingStyle::Line, 0.0f};
    text.time = time;
    text.progress = evaluation.progress;
    text.easing = evaluation.easing;
    if (type->getTextAnimationProps(anim, entities, text)) {
      AnimationOverrides handOff;
      handOff.textAnimation = text;
      // Replacing the whole component discards what an earlier call in the same pass wrote, so
      // when the in and out windows overlap, the out hand-off is the one that remains.
      registry.emplaceOrReplace<AnimationOverrides>(block, handOff);
      return true;
    }
  }
  if (!registry.allOf<DesignBlockFrame>(block)) return false;
  type->applyAnimation(anim, block, entities, evaluation);
  return true;
}

}  // namespace

std::optional<float> animationProgress(AnimationKind kind, float time, double duration, double blockDuration) {
  // The negated comparison also rejects a NaN duration. Infinite durations and non-finite times
  // give no progress either.
  if (!(duration > 0.0) || !std::isfinite(duration) || !std::isfinite(time)) return std::nullopt;
  const double d = static_cast<double>(static_cast<float>(duration));
  switch (kind) {
    case AnimationKind::In: {
      const float p = static_cast<float>(static_cast<double>(time) / d);
      // With duration 2, time 0.5 gives 0.25 and time 2.5 gives 1.25, which is past the window.
      // The small tolerance keeps the end frame when rounding lands just above 1.
      if (p > 1.0000001f) return std::nullopt;
      return p;
    }
    case AnimationKind::Out: {
      // With a block duration of 5 and an animation duration of 1 the window starts at 4: time
      // 4.25 gives 0.25, while time 3 gives -1 and therefore nothing.
      const float start = static_cast<float>(blockDuration - duration);
      const float p = static_cast<float>(static_cast<double>(time - start) / d);
      if (p < -1.1920929e-7f) return std::nullopt;
      return p;
    }
    case AnimationKind::Loop: {
      const double q = static_cast<double>(time) / d;
      // Subtracting the floor rather than truncating keeps negative times in the cycle: time 3
      // over duration 1.25 is 2.4 and gives 0.4, and -0.25 over 1 gives 0.75.
      return static_cast<float>(q - std::floor(q));
    }
  }
  return std::nullopt;
}

float localAnimationTime(const ecs::Registry& registry, ecs::Entity block) {
  const auto* local = std::as_const(registry).tryGet<designblocks::LocalPlaybackTime>(block);
  return local != nullptr ? static_cast<float>(local->value) : 0.0f;
}

bool blockAnimationsActive(core::ServiceRegistry& services) {
  auto* main = services.getService<entities::MainEntitiesService>();
  if (main == nullptr) return false;
  return getSingletonComponent<EngineState>(main->registry).mode != 2 &&
         settings::getSettings(main->registry).blockAnimations.enabled;
}

bool applyBlockAnimations(designblocks::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& types,
                          ecs::Entity block, float time, bool exporting) {
  auto& registry = entities.registry;
  // Both transient components are removed before the early return below, so a block that no longer
  // has BlockAnimations does not keep the results of an earlier pass.
  if (registry.allOf<AnimationOverrides>(block)) registry.remove<AnimationOverrides>(block);
  if (registry.allOf<Animated<types::Crop>>(block)) registry.remove<Animated<types::Crop>>(block);
  const auto* animations = std::as_const(registry).tryGet<BlockAnimations>(block);
  if (animations == nullptr) return false;
  // The animations get mutable access to the registry, so the places are copied instead of being
  // read through a component pointer between calls.
  const BlockAnimations places = *animations;
  bool any = false;
  // The |= operator does not short-circuit, so a successful in animation does not stop the others.
  // Order matters too: a blur loop overwrites the blur an in animation has just set.
  any |= applyOne(entities, types, block, places.in, AnimationKind::In, time, exporting);
  any |= applyOne(entities, types, block, places.out, AnimationKind::Out, time, exporting);
  any |= applyOne(entities, types, block, places.loop, AnimationKind::Loop, time, exporting);
  return any;
}

AnimatedBlockState animatedBlockState(core::ServiceRegistry& services, ecs::Entity block, double localTime,
                                      bool exporting) {
  auto& entities = services.get<designblocks::SceneEntitiesService>();
  auto& registry = entities.registry;
  AnimatedBlockState state;
  if (!registry.valid(block)) return state;
  if (const auto* frame = std::as_const(registry).tryGet<DesignBlockFrame>(block)) {
    state.position = {frame->origin.x, frame->origin.y};
    state.size = {frame->dimensions.x, frame->dimensions.y};
  }
  if (const auto* scale = std::as_const(registry).tryGet<scene::Scale>(block)) state.scale = scale->value;
  if (const auto* opacity = std::as_const(registry).tryGet<types::Opacity>(block)) state.opacity = opacity->value;
  auto* types = services.getService<designblocks::DesignBlocksRegistry>();
  if (types == nullptr) return state;
  // This can be true while no AnimationOverrides exist, as when a crop zoom writes only an
  // animated crop; the early return below then keeps the block's own values.
  state.animated = applyBlockAnimations(entities, *types, block, static_cast<float>(localTime), exporting);
  const auto* o = std::as_const(registry).tryGet<AnimationOverrides>(block);
  if (o == nullptr) return state;
  if (o->positionX) state.position.x = *o->positionX;
  if (o->positionY) state.position.y = *o->positionY;
  // Only x and y of the scale can be overridden; z stays as the block has it.
  if (o->scaleX) state.scale.x = *o->scaleX;
  if (o->scaleY) state.scale.y = *o->scaleY;
  state.rotation = o->rotation;
  if (o->opacity) state.opacity = *o->opacity;
  if (o->clipRect) state.clipRect = *o->clipRect;
  state.blurSigma = animatedBlurSigma(*o);
  return state;
}

// A blur of 0.1 gives a sigma of 14 and a blur of 1 gives 140; an unset, zero, negative or NaN
// blur gives 0.
float animatedBlurSigma(const AnimationOverrides& overrides) {
  // The drawn sigma is blur * 500 * 0.28.
  return overrides.blur && *overrides.blur > 0.0f ? *overrides.blur * 500.0f * 0.28f : 0.0f;
}

AnimatedBlockState animatedBlockState(core::ServiceRegistry& services, ecs::Entity block, bool exporting) {
  auto& registry = services.get<designblocks::SceneEntitiesService>().registry;
  // Validity is checked before the time lookup, so an invalid block passes time 0 and gets the
  // default state from the overload above.
  const double time = registry.valid(block) ? localAnimationTime(registry, block) : 0.0;
  return animatedBlockState(services, block, time, exporting);
}

}  // namespace qor::animation
