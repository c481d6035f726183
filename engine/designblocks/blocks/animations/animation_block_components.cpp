/*
 * Puts the shared components on an entity that becomes an animation block, and reads the opacity
 * its target starts from. Tags already present are kept, whereas connections, duration and, when
 * the defaults ask for them, easing and text props are overwritten, so calling this again on the
 * same entity resets those values.
 */
#include "engine/designblocks/blocks/animations/animation_block_components.h"

#include "engine/entities/entities_service.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/types/component_values.h"

namespace qor::designblocks::renderblocks {

void addAnimationComponents(entities::SceneEntitiesService& entities, ecs::Entity entity,
                            const AnimationDefaults& defaults) {
  auto& registry = entities.registry;
  registry.getOrEmplace<RenderBlockTag>(entity);
  registry.getOrEmplace<AnimationBlockTag>(entity);
  registry.emplaceOrReplace<RenderBlockConnections>(entity);
  // One role tag is added per call, and a tag of the other role left by an earlier call is not
  // removed.
  if (defaults.loop) {
    registry.getOrEmplace<animation::LoopAnimationTag>(entity);
  } else {
    registry.getOrEmplace<animation::InOutAnimationTag>(entity);
  }
  if (defaults.text && !registry.allOf<animation::TextAnimationTag>(entity)) {
    registry.emplace<animation::TextAnimationTag>(entity);
  }
  // Linear is a starting value that a setup record with its own easing overwrites afterwards.
  if (defaults.easing) registry.emplaceOrReplace<animation::AnimationEasing>(entity, animation::AnimationEasing::Linear);
  // The duration is a single-precision constant widened to double.
  registry.emplaceOrReplace<Duration>(entity, Duration{static_cast<double>(defaults.duration)});
  if (defaults.textProps) {
    registry.emplaceOrReplace<animation::TextAnimationProps>(
        entity, animation::TextAnimationProps{animation::TextAnimationWritingStyle::Line, 0.35f});
  }
}

float targetOpacity(entities::SceneEntitiesService& entities, ecs::Entity target) {
  const types::Opacity* opacity = entities.registry.tryGet<types::Opacity>(target);
  return opacity != nullptr ? opacity->value : 1.0f;
}

}  // namespace qor::designblocks::renderblocks
