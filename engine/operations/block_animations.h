// Animation slots through the editing operations: a design block refers to
// up to three animation render blocks (in, loop, out) through its
// BlockAnimations. Every operation checks the block first.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::operations {

enum class AnimationSlot : unsigned char { In, Loop, Out };

// Whether the block can be animated: not a camera, scene or render block.
Result<bool> supportsAnimation(core::ServiceRegistry& services, ecs::Entity block);
// The animation in the slot; null for an empty slot or a block without
// animations.
Result<ecs::Entity> getAnimation(core::ServiceRegistry& services, ecs::Entity block, AnimationSlot slot);
// Fills the slot; the replaced animation stays in the scene, connected to
// nothing. Checks: the block, the "appearance/animation" scope, a live
// animation of the slot's kind (in and out take in-out animations, loop a
// loop animation), and for in and out a text animation only on text.
Result<void> setAnimation(core::ServiceRegistry& services, ecs::Entity block, AnimationSlot slot,
                          ecs::Entity animation);

}  // namespace qor::operations
