// The per-frame animation system, first of the render group: throws away
// the previous frame's animation results, applies every block's in, out and
// loop animations at the block's local playback time into its
// AnimationOverrides, and turns them into the animated copies of the
// block's frame, rotation, scale and opacity (Animated<T>) that renderers
// draw in place of the block's own components, which never change. When a
// frame, rotation or scale copy was written, the animated world transforms
// are rebuilt, parents before children.
//
// Animations run unless the setting "blockAnimations/enabled" is off or
// thumbnails are being rendered; the first frame without them clears every
// copy once (EngineState::blockAnimationsActive remembers the state).
// Selected blocks are shown unanimated in the crop and text edit modes.
#pragma once

#include "engine/designblocks/base/design_block.h"
#include "engine/entities/system.h"

namespace qor::animation {

class AnimationSystem final : public entities::System<AnimationSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

// Writes the block's Animated<DesignBlockFrame>, <EulerRotation>, <Scale>
// and <Opacity> from its AnimationOverrides; true when a frame, rotation or
// scale copy was written (an opacity alone needs no new transforms).
bool writeAnimatedCopies(ecs::Registry& registry, ecs::Entity block);

}  // namespace qor::animation
