/*
 * Plugs the blur loop into the shared AnimationBlock template and defines its document form.
 * Unlike the in and out blur, it supplies an apply function, which receives the target entity and
 * writes the AnimationOverrides component itself. The blur is computed from the raw loop progress,
 * not the eased one.
 */
#include "engine/designblocks/blocks/animations/blur_loop_animation_block.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_block_members.h"
#include "engine/designblocks/blocks/animations/animation_maths.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

static void applyBlurLoop(Entity animation, Entity target, SceneEntitiesService& entities,
                          const AnimationEvaluation& evaluation) {
  auto& registry = entities.registry;
  const BlurLoopAnimation* props = registry.tryGet<BlurLoopAnimation>(animation);
  if (props == nullptr) return;
  const float blur = animmath::blurLoopBlur(*props, evaluation.progress);
  // applyBlockAnimations removes the overrides at the start of a pass, so they may not exist yet
  // and are created on demand. The patch then sets only blur, leaving other fields written by an
  // in or out animation in place.
  registry.getOrEmplace<animation::AnimationOverrides>(target);
  registry.patch<animation::AnimationOverrides>(target,
                                                [&](animation::AnimationOverrides& overrides) { overrides.blur = blur; });
}

template <> constexpr AnimationSetup<BlurLoopAnimation> kAnimationSetup<BlurLoopAnimationBlock>{
    .components = {.loop = true, .text = false, .easing = false, .duration = 1.2f, .textProps = false},
    .write = writeBlurLoopAnimation, .read = readBlurLoopAnimation, .apply = applyBlurLoop};
template class AnimationBlock<BlurLoopAnimationBlock, BlurLoopAnimation>;

void writeBlurLoopAnimation(Out& archive, const BlurLoopAnimation& props) {
  writeVersion(archive, kBlurLoopVersion);
  writeFloat(archive, "intensity", props.intensity);
}

void readBlurLoopAnimation(In& archive, BlurLoopAnimation& props) {
  readVersion(archive);
  // With a single field, assigning after readFloat returns is enough to keep the old value on a
  // throw.
  props.intensity = readFloat(archive, "intensity");
}

}  // namespace qor::designblocks
