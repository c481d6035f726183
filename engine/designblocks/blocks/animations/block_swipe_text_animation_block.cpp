#include "engine/designblocks/blocks/animations/animation_maths.h"
#include "engine/designblocks/blocks/media_effect_animation_block_forms.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/media_effect_animation_blocks.h"

namespace qor::designblocks {

void BlockSwipeTextAnimationBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  renderblocks::addAnimationComponents(entities, entity, {.loop = false, .text = true, .easing = false,
                                                        .duration = 1.2f, .textProps = true});
}

void BlockSwipeTextAnimationBlock::evaluateAnimation(Entity animation, SceneEntitiesService& entities,
                                                     const AnimationEvaluation& evaluation,
                                                     animation::AnimationOverrides& overrides,
                                                     glm::vec2 /*position*/, glm::vec2 /*size*/,
                                                     AnimationTarget /*target*/) const {
  const BlockSwipeTextAnimation* props = entities.registry.tryGet<BlockSwipeTextAnimation>(animation);
  if (props == nullptr) return;
  animmath::evaluateBlockSwipe(*props, evaluation, overrides);
}

void BlockSwipeTextAnimationBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                             Entity entity) const {
  const auto* props = services.get<SceneEntitiesService>().registry.tryGet<BlockSwipeTextAnimation>(entity);
  moreforms::writeBlockSwipeTextAnimation(archive, props != nullptr ? *props : BlockSwipeTextAnimation{});
}

void BlockSwipeTextAnimationBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                               Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  BlockSwipeTextAnimation read = renderblocks::propsForReading<BlockSwipeTextAnimation>(entities, entity);
  moreforms::readBlockSwipeTextAnimation(archive, read);
  renderblocks::propsForReading<BlockSwipeTextAnimation>(entities, entity) = std::move(read);
}

}  // namespace qor::designblocks
