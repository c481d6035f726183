/*
 * Works out the opacity, blend mode and animated state a block is drawn with, and undoes what such
 * a query may leave in the registry. The block's own components are read first; the animated state
 * then comes either from results already stored on the block or from a fresh evaluation, and it
 * counts only when its `animated` flag is set. A caller that asks for the fresh evaluation creates
 * the restore object beforehand, since that object copies the components as they stand at its
 * construction.
 */
#include "engine/render/block_drawing_state.h"

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/scene/scene_components.h"

namespace qor::render {

namespace {

// What the animation system wrote for the block at the current playback
// time: its animated opacity, clip rectangle and blur (its animated world
// matrix is read with the block's own); `animated` is set when it wrote
// any of them.
animation::AnimatedBlockState animationSystemState(const ecs::Registry& registry, ecs::Entity block,
                                                   const designblocks::DesignBlockFrame& frame) {
  // Starts from the frame and the block's own opacity, so that a block with nothing but a blur
  // override still carries its resting values in the other fields.
  animation::AnimatedBlockState state;
  state.position = {frame.origin.x, frame.origin.y};
  state.size = {frame.dimensions.x, frame.dimensions.y};
  state.opacity = registry.allOf<types::Opacity>(block) ? registry.get<types::Opacity>(block).value : 1.0f;
  if (const auto* opacity = registry.tryGet<animation::Animated<types::Opacity>>(block)) {
    state.opacity = opacity->value;
    state.animated = true;
  }
  if (const auto* overrides = registry.tryGet<animation::AnimationOverrides>(block)) {
    state.animated = true;
    if (overrides->clipRect) state.clipRect = *overrides->clipRect;
    state.blurSigma = animation::animatedBlurSigma(*overrides);
  }
  return state;
}

}  // namespace

BlockDrawingState blockDrawingState(core::ServiceRegistry& services, ecs::Entity block, BlockAnimationSource source) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  BlockDrawingState state;
  if (const auto* opacity = registry.tryGet<types::Opacity>(block)) state.opacity = opacity->value;
  if (const auto* blend = registry.tryGet<types::BlendMode>(block)) state.blend = *blend;
  const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(block);
  if (source == BlockAnimationSource::None || frame == nullptr || registry.allOf<scene::SceneTag>(block)) {
    return state;
  }
  animation::AnimatedBlockState animated = source == BlockAnimationSource::PlaybackTime
                                               ? animation::animatedBlockState(services, block, true)
                                               : animationSystemState(registry, block, *frame);
  // With no animation applying, the block's own opacity read above stands and `animated` stays
  // empty.
  if (!animated.animated) return state;
  state.opacity = animated.opacity;
  state.animated = animated;
  return state;
}

AnimationResultsRestore::AnimationResultsRestore(ecs::Registry& registry, ecs::Entity block)
    : registry_(registry), block_(block) {
  if (const auto* o = registry.tryGet<animation::AnimationOverrides>(block)) overrides_ = *o;
  if (const auto* c = registry.tryGet<animation::Animated<types::Crop>>(block)) crop_ = *c;
}

AnimationResultsRestore::~AnimationResultsRestore() {
  // The block may have been destroyed since construction, and then there is nothing to put back.
  // The registry is held by reference and has to outlive this object.
  if (!registry_.valid(block_)) return;
  putBack(overrides_);
  putBack(crop_);
}

template <typename T>
void AnimationResultsRestore::putBack(const std::optional<T>& before) {
  // A result held before is written back whether it was changed or removed since. One that only
  // appeared since is removed, and with none then and none now nothing happens.
  if (before) {
    registry_.emplaceOrReplace<T>(block_, *before);
  } else if (registry_.allOf<T>(block_)) {
    registry_.remove<T>(block_);
  }
}

}  // namespace qor::render
