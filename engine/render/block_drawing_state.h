// A block's effective drawing state: the opacity and blend mode it is
// drawn with and, while an animation applies, its animated state (frame,
// transform, opacity, clip rectangle and blur). Frames take the results the
// animation system wrote for the current playback time; exports evaluate
// the block's animations for themselves at its local playback time.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/blocks/animations/block_animation.h"
#include "engine/ecs/entity.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/layout/animated_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/value_types.h"

namespace qor::render {

// Where the animated state of a block comes from.
enum class BlockAnimationSource : std::uint8_t {
  // None: the block as it is.
  None,
  // The animation system's results for the current playback time.
  AnimationSystem,
  // The block's animations evaluated at its local playback time. This
  // writes the block's AnimationOverrides; an AnimationResultsRestore made
  // before puts back what the animation system had written.
  PlaybackTime,
};

struct BlockDrawingState {
  float opacity = 1.0f;
  types::BlendMode blend = types::BlendMode::Normal;
  // Set while an animation applies to the block.
  std::optional<animation::AnimatedBlockState> animated;
};

// The block's own opacity (1 without one) and blend mode (normal without
// one), the opacity replaced by the animated one while an animation
// applies. Blocks without a frame and scenes have no animated state.
BlockDrawingState blockDrawingState(core::ServiceRegistry& services, ecs::Entity block, BlockAnimationSource source);

// Puts back, when it ends, the animation results a block had before an
// export evaluated its animations for itself: frames after the export show
// what the animation system wrote, not what the export did.
class AnimationResultsRestore {
 public:
  AnimationResultsRestore(ecs::Registry& registry, ecs::Entity block);
  ~AnimationResultsRestore();
  AnimationResultsRestore(const AnimationResultsRestore&) = delete;
  AnimationResultsRestore& operator=(const AnimationResultsRestore&) = delete;

 private:
  template <typename T>
  void putBack(const std::optional<T>& before);

  ecs::Registry& registry_;
  ecs::Entity block_;
  std::optional<animation::AnimationOverrides> overrides_;
  std::optional<animation::Animated<types::Crop>> crop_;
};

}  // namespace qor::render
