// What the animation block types share: the components of a new animation
// block and the base opacity of an animation's target.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::designblocks::renderblocks {

// The components of a new animation block: tags of a render animation block
// and of its role, the easing (when it has one), the duration in seconds
// and, for animations that split text, their text props.
struct AnimationDefaults {
  bool loop = false;
  bool text = false;
  bool easing = true;
  float duration = 0.6f;
  bool textProps = false;
};
void addAnimationComponents(entities::SceneEntitiesService& entities, ecs::Entity entity,
                            const AnimationDefaults& defaults);

// The base opacity of an animation target: its Opacity, or 1.
float targetOpacity(entities::SceneEntitiesService& entities, ecs::Entity target);

}  // namespace qor::designblocks::renderblocks
