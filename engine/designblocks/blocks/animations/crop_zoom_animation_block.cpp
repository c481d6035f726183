/*
 * Plugs the crop zoom into the shared AnimationBlock template and defines its versioned document
 * form. The effect has two separate outputs: the zoomed crop goes into an Animated<Crop> component
 * on the target, and an opacity, if there is one, goes into AnimationOverrides. Both are transient
 * and are cleared by applyBlockAnimations before the next pass.
 */
#include "engine/designblocks/blocks/animations/crop_zoom_animation_block.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_block_members.h"
#include "engine/designblocks/blocks/animations/animation_maths.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/model/layout/animated_components.h"
#include "engine/types/json_fields.h"
#include "engine/types/value_types.h"

namespace qor::designblocks {

using namespace types::jsonfields;

static void applyCropZoom(Entity animation, Entity target, SceneEntitiesService& entities,
                          const AnimationEvaluation& evaluation) {
  auto& registry = entities.registry;
  const CropZoomAnimation* props = registry.tryGet<CropZoomAnimation>(animation);
  const DesignBlockFrame* frame = registry.tryGet<DesignBlockFrame>(target);
  if (props == nullptr || frame == nullptr) return;
  // The props are copied because they are needed again after the registry has been modified below.
  const CropZoomAnimation values = *props;
  // The zoom starts from the block's own crop, not from an Animated<Crop> left by an earlier
  // animation in the pass, so a second crop zoom replaces the first instead of compounding it. A
  // target without a crop uses a default one.
  const types::Crop* crop = registry.tryGet<types::Crop>(target);
  const types::Crop zoomed = animmath::cropZoomCrop(values, evaluation, crop != nullptr ? *crop : types::Crop{},
                                                    {frame->dimensions.x, frame->dimensions.y});
  registry.emplaceOrReplace<animation::Animated<types::Crop>>(target, animation::Animated<types::Crop>(zoomed));

  const std::optional<float> opacity =
      animmath::cropZoomOpacity(values, evaluation, renderblocks::targetOpacity(entities, target));
  // Returning here avoids creating an empty AnimationOverrides when only the crop is animated.
  if (!opacity) return;
  registry.getOrEmplace<animation::AnimationOverrides>(target);
  registry.patch<animation::AnimationOverrides>(
      target, [&](animation::AnimationOverrides& overrides) { overrides.opacity = *opacity; });
}

template <> constexpr AnimationSetup<CropZoomAnimation> kAnimationSetup<CropZoomAnimationBlock>{
    .components = {.loop = false, .text = false, .easing = true, .duration = 0.6f, .textProps = false},
    .write = writeCropZoomAnimation, .read = readCropZoomAnimation, .apply = applyCropZoom};
template class AnimationBlock<CropZoomAnimationBlock, CropZoomAnimation>;

void writeCropZoomAnimation(Out& archive, const CropZoomAnimation& props) {
  writeVersion(archive, kCropZoomVersion);
  writeFloat(archive, "scale", props.scale);
  writeBool(archive, "fade", props.fade);
}

void readCropZoomAnimation(In& archive, CropZoomAnimation& props) {
  const std::int16_t version = readVersion(archive);
  CropZoomAnimation next = props;
  next.scale = readFloat(archive, "scale");
  // Fade is requested only from version 2 on; an older document resets it to false rather than
  // keeping the value copied from props.
  next.fade = version >= 2 ? readBool(archive, "fade") : false;
  props = next;
}

}  // namespace qor::designblocks
