/*
 * Plugs the blur in and out animation into the shared AnimationBlock template and defines its
 * versioned document form. Evaluation looks up the props, adds the target's opacity and leaves the
 * calculation to animmath, which writes the overrides. Reading accepts the older form without a
 * fade flag, whereas writing uses the current version.
 */
#include "engine/designblocks/blocks/animations/blur_animation_block.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_block_members.h"
#include "engine/designblocks/blocks/animations/animation_maths.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

static void evaluateBlur(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 /*position*/, glm::vec2 /*size*/,
                         AnimationTarget target) {
  const BlurAnimation* props = entities.registry.tryGet<BlurAnimation>(animation);
  if (props == nullptr) return;
  animmath::evaluateBlur(*props, evaluation, renderblocks::targetOpacity(entities, target.entity), overrides);
}

template <> constexpr AnimationSetup<BlurAnimation> kAnimationSetup<BlurAnimationBlock>{
    .components = {.loop = false, .text = false, .easing = true, .duration = 0.6f, .textProps = true},
    .write = writeBlurAnimation, .read = readBlurAnimation, .evaluate = evaluateBlur};
template class AnimationBlock<BlurAnimationBlock, BlurAnimation>;

void writeBlurAnimation(Out& archive, const BlurAnimation& props) {
  writeVersion(archive, kBlurAnimationVersion);
  writeFloat(archive, "intensity", props.intensity);
  writeBool(archive, "fade", props.fade);
}

void readBlurAnimation(In& archive, BlurAnimation& props) {
  const std::int16_t version = readVersion(archive);
  // Intensity goes into a copy first, so a later failure on fade cannot leave props half updated.
  BlurAnimation next = props;
  next.intensity = readFloat(archive, "intensity");
  // The version decides whether fade is asked for at all: a version 1 document with intensity 0.5
  // yields 0.5 and false, even if props.fade was true before the read.
  next.fade = version >= 2 ? readBool(archive, "fade") : false;
  props = next;
}

}  // namespace qor::designblocks
