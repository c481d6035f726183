/*
 * Turns an animation asset into a live animation on one block, or removes the one in a slot.
 * Checks that need only the asset and the block come first; then the animation is created, tested
 * against the block, given its easing and placed in the slot, and a Ken Burns animation finally
 * adjusts the block's crop. Removal takes a separate path that creates nothing.
 */
#include "engine/assetapply/animation_asset_application.h"

#include "engine/assetapply/animation_mode.h"
#include "engine/designblocks/actions/animation_actions.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/block_crop.h"
#include "engine/operations/block_lifecycle.h"

namespace qor::assetapply {

namespace {

using animation::AnimationEasing;
using animation::BlockAnimations;
namespace actions = designblocks::DesignBlockActions;

// Empties the mode's slot of a block that has animations.
Result<ecs::Entity> removeAnimation(core::ServiceRegistry& services, entities::SceneEntitiesService& scene,
                                    ecs::Entity block, AnimationMode mode) {
  const auto* animations = scene.registry.tryGet<BlockAnimations>(block);
  if (animations == nullptr) return makeError(ErrorId::BLOCK_ANIMATION_NO_ANIMATIONS_ON_BLOCK);
  // The slot can be null or name an entity that no longer exists; both count as already empty and
  // give the same null answer.
  const ecs::Entity current = animationInSlot(*animations, mode);
  if (scene.registry.valid(current)) actions::destroyBlock(services, current);
  return ecs::nullEntity;
}

void setStartingEasing(ecs::Registry& registry, ecs::Entity animation, AnimationMode mode, const std::string& type) {
  // Loop animations, and types without an easing component, are left as they were created.
  if (mode == AnimationMode::Loop || !registry.allOf<AnimationEasing>(animation)) return;
  AnimationEasing easing = mode == AnimationMode::In ? AnimationEasing::EaseOutQuint : AnimationEasing::EaseInQuint;
  // Overrides both modes: crop_zoom going in starts with EaseInOutQuint, not EaseOutQuint.
  // addCommonProperties in animation_presets.cpp reports the same easings as defaults, so the two
  // have to change together.
  if (type == "crop_zoom") easing = AnimationEasing::EaseInOutQuint;
  registry.patch<AnimationEasing>(animation, [easing](AnimationEasing& e) { e = easing; });
}

void putInSlot(entities::SceneEntitiesService& scene, ecs::Entity block, ecs::Entity animation, AnimationMode mode) {
  switch (mode) {
    case AnimationMode::In:
      return actions::setInAnimation(scene, block, animation, true);
    case AnimationMode::Out:
      return actions::setOutAnimation(scene, block, animation, true);
    default:
      return actions::setLoopAnimation(scene, block, animation, true);
  }
}

// A Ken Burns animation travels over content larger than the frame: the
// content covers the frame, zoomed in by 1.3.
void prepareKenBurnsCrop(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, ecs::Entity block,
                         ecs::Entity animation) {
  if (!designblocks::DesignBlockUtils::isCroppable(scene, block)) return;
  scene.registry.patch<designblocks::KenBurnsAnimation>(animation,
                                                        [](designblocks::KenBurnsAnimation& k) { k.cropScaleSet = true; });
  auto fresh = operations::fitContentFill(services, block, types::ContentFillMode::Cover, false, false);
  // A failed fit ends the preparation quietly and the animation stays applied. The zoom takes the
  // fit's result, so it has to come second.
  if (!fresh.hasValue()) return;
  (void)editor::setCropScaleRatio(*fresh, services, block, 1.3f);
}

}  // namespace

Result<ecs::Entity> applyAnimationAssetToEntity(core::ServiceRegistry& services, entities::SceneEntitiesService& scene,
                                                const assets::FindAssetResult& asset, ecs::Entity block) {
  const auto type = asset.meta.find("type");
  if (type == asset.meta.end()) return makeError(ErrorId::BLOCK_ANIMATION_ASSET_MISSING_TYPE);
  const auto modeEntry = asset.meta.find("mode");
  if (modeEntry == asset.meta.end()) return makeError(ErrorId::BLOCK_ANIMATION_ASSET_MISSING_MODE);
  ecs::Registry& registry = scene.registry;
  if (registry.anyOf<designblocks::Camera, scene::SceneTag, designblocks::RenderBlockTag>(block)) {
    return makeError(ErrorId::BLOCK_ANIMATION_UNSUPPORTED);
  }
  auto mode = animationModeFromString(modeEntry->second);
  if (!mode.hasValue()) return makeError(ErrorId::BLOCK_ANIMATION_UNKNOWN_MODE_IN_ASSET);
  // Leaves before anything is created: "none" is a command, not an animation type.
  if (type->second == "none") return removeAnimation(services, scene, block, mode.value());

  QOR_TRY(const ecs::Entity created, operations::createRenderBlock(services, animationTypeKey(type->second),
                                                                   ErrorId::BLOCK_ANIMATION_TYPE_NOT_REGISTERED));
  // Whether a type is for text only shows on the created entity, so the test comes after creation
  // and a refusal has to destroy that entity. The slot is still untouched here, so the block keeps
  // its old animation.
  if (registry.allOf<animation::TextAnimationTag>(created) && !registry.allOf<designblocks::Text>(block)) {
    actions::destroyBlock(services, created);
    return makeError(ErrorId::BLOCK_ANIMATION_TEXT_ONLY, {{"blockId", static_cast<std::int64_t>(ecs::toIntegral(created))}});
  }
  setStartingEasing(registry, created, mode.value(), type->second);
  putInSlot(scene, block, created, mode.value());
  if (registry.allOf<designblocks::KenBurnsAnimation>(created)) prepareKenBurnsCrop(services, scene, block, created);
  return created;
}

}  // namespace qor::assetapply
