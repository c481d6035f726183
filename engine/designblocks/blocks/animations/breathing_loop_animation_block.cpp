/*
 * Plugs the breathing loop into the shared AnimationBlock template and defines its document form.
 * The apply function gathers the target's position, scale, rotation and size, derives a scale
 * factor from the raw loop progress and lets animmath write a scaling about the block's centre
 * into the overrides. The target's own transform components are only read.
 */
#include "engine/designblocks/blocks/animations/breathing_loop_animation_block.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_block_members.h"
#include "engine/designblocks/blocks/animations/animation_maths.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

static void applyBreathingLoop(Entity animation, Entity target, SceneEntitiesService& entities,
                               const AnimationEvaluation& evaluation) {
  auto& registry = entities.registry;
  const BreathingLoopAnimation* props = registry.tryGet<BreathingLoopAnimation>(animation);
  const DesignBlockFrame* frame = registry.tryGet<DesignBlockFrame>(target);
  // The frame is required because the centre to scale about depends on the block's size; without
  // one nothing is written.
  if (props == nullptr || frame == nullptr) return;
  animmath::ScaleAboutCenterInput input;
  if (const auto* transform = std::as_const(registry).tryGet<scene::LocalToParent>(target)) {
    // glm matrices are column-major, so the translation is column 3: a block moved by (30, 40) has
    // value[3] = (30, 40, 0, 1). Without a transform, scale or rotation component the input keeps
    // its default for that part.
    input.position = {transform->value[3].x, transform->value[3].y};
  }
  if (const auto* scale = std::as_const(registry).tryGet<scene::Scale>(target)) input.scale = {scale->value.x, scale->value.y};
  if (const auto* rotation = std::as_const(registry).tryGet<scene::EulerRotation>(target)) input.rotation = rotation->value.z;
  input.size = {frame->dimensions.x, frame->dimensions.y};
  const float factor = animmath::breathingFactor(*props, evaluation.progress);
  registry.getOrEmplace<animation::AnimationOverrides>(target);
  registry.patch<animation::AnimationOverrides>(target, [&](animation::AnimationOverrides& overrides) {
    // The existing overrides are handed over by reference, so values written by the in and out
    // animations earlier in the pass are still present when the scaling is applied.
    animmath::scaleOverridesAboutCenter(input, overrides, factor);
  });
}

template <> constexpr AnimationSetup<BreathingLoopAnimation> kAnimationSetup<BreathingLoopAnimationBlock>{
    .components = {.loop = true, .text = false, .easing = false, .duration = 1.2f, .textProps = false},
    .write = writeBreathingLoopAnimation, .read = readBreathingLoopAnimation, .apply = applyBreathingLoop};
template class AnimationBlock<BreathingLoopAnimationBlock, BreathingLoopAnimation>;

void writeBreathingLoopAnimation(Out& archive, const BreathingLoopAnimation& props) {
  writeVersion(archive, kBreathingLoopVersion);
  writeFloat(archive, "intensity", props.intensity);
}

void readBreathingLoopAnimation(In& archive, BreathingLoopAnimation& props) {
  readVersion(archive);
  props.intensity = readFloat(archive, "intensity");
}

}  // namespace qor::designblocks
