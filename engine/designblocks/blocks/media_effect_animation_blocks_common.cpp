/*
 * Sets up the components an animation block starts with and holds small helpers for a target's
 * opacity and an effect's enabled state. Each works directly on the entity registry and keeps
 * nothing between calls.
 */
#include "engine/designblocks/blocks/media_effect_animation_blocks.h"

#include "engine/model/types/component_values.h"

namespace qor::designblocks::renderblocks {

// Tags are added only when missing, but connections, easing, duration and text props are replaced
// when written, so a second call resets values changed since the first.
void addAnimationComponents(SceneEntitiesService& entities, Entity entity, const AnimationDefaults& defaults) {
  auto& registry = entities.registry;
  registry.getOrEmplace<RenderBlockTag>(entity);
  registry.getOrEmplace<AnimationBlockTag>(entity);
  registry.emplaceOrReplace<RenderBlockConnections>(entity);
  if (defaults.loop) {
    registry.getOrEmplace<animation::LoopAnimationTag>(entity);
  } else {
    registry.getOrEmplace<animation::InOutAnimationTag>(entity);
  }
  if (defaults.text && !registry.allOf<animation::TextAnimationTag>(entity)) {
    registry.emplace<animation::TextAnimationTag>(entity);
  }
  if (defaults.easing) registry.emplaceOrReplace<animation::AnimationEasing>(entity, animation::AnimationEasing::Linear);
  // The duration is a single-precision constant widened to double.
  registry.emplaceOrReplace<Duration>(entity, Duration{static_cast<double>(defaults.duration)});
  if (defaults.textProps) {
    registry.emplaceOrReplace<animation::TextAnimationProps>(
        entity, animation::TextAnimationProps{animation::TextAnimationWritingStyle::Line, 0.35f});
  }
}

float targetOpacity(SceneEntitiesService& entities, Entity target) {
  const types::Opacity* opacity = entities.registry.tryGet<types::Opacity>(target);
  return opacity != nullptr ? opacity->value : 1.0f;
}

bool effectEnabled(SceneEntitiesService& entities, Entity entity) {
  return !entities.registry.allOf<DisabledTag>(entity);
}

// Only a stored false acts. An empty value, as older effect documents give, and true both leave
// the entity as it is, so a DisabledTag already present stays.
void applyEffectEnabled(SceneEntitiesService& entities, Entity entity, std::optional<bool> enabled) {
  if (enabled.has_value() && !*enabled && !entities.registry.allOf<DisabledTag>(entity)) {
    entities.registry.emplace<DisabledTag>(entity);
  }
}

}  // namespace qor::designblocks::renderblocks
