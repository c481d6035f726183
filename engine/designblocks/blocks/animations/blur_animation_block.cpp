#include "engine/designblocks/blocks/animations/animation_maths.h"
#include "engine/designblocks/blocks/media_effect_animation_block_forms.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/media_effect_animation_blocks.h"

namespace qor::designblocks {

void BlurAnimationBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  renderblocks::addAnimationComponents(entities, entity, {.loop = false, .text = false, .easing = true,
                                                        .duration = 0.6f, .textProps = true});
}

void BlurAnimationBlock::evaluateAnimation(Entity animation, SceneEntitiesService& entities,
                                           const AnimationEvaluation& evaluation,
                                           animation::AnimationOverrides& overrides, glm::vec2 /*position*/,
                                           glm::vec2 /*size*/, AnimationTarget target) const {
  const BlurAnimation* props = entities.registry.tryGet<BlurAnimation>(animation);
  if (props == nullptr) return;
  animmath::evaluateBlur(*props, evaluation, renderblocks::targetOpacity(entities, target.entity), overrides);
}

void BlurAnimationBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                   Entity entity) const {
  const auto* props = services.get<SceneEntitiesService>().registry.tryGet<BlurAnimation>(entity);
  moreforms::writeBlurAnimation(archive, props != nullptr ? *props : BlurAnimation{});
}

void BlurAnimationBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                     Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  BlurAnimation read = renderblocks::propsForReading<BlurAnimation>(entities, entity);
  moreforms::readBlurAnimation(archive, read);
  renderblocks::propsForReading<BlurAnimation>(entities, entity) = read;
}

}  // namespace qor::designblocks
