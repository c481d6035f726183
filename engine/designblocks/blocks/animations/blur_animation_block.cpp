#include "engine/designblocks/blocks/animations/blur_animation_block.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_maths.h"
#include "engine/designblocks/model/render_block_components.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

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
  writeBlurAnimation(archive, props != nullptr ? *props : BlurAnimation{});
}

void BlurAnimationBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                     Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  BlurAnimation read = renderblocks::propsForReading<BlurAnimation>(entities, entity);
  readBlurAnimation(archive, read);
  renderblocks::propsForReading<BlurAnimation>(entities, entity) = read;
}

void writeBlurAnimation(Out& archive, const BlurAnimation& props) {
  writeVersion(archive, kBlurAnimationVersion);
  writeFloat(archive, "intensity", props.intensity);
  writeBool(archive, "fade", props.fade);
}

void readBlurAnimation(In& archive, BlurAnimation& props) {
  const std::int16_t version = readVersion(archive);
  BlurAnimation next = props;
  next.intensity = readFloat(archive, "intensity");
  next.fade = version >= 2 ? readBool(archive, "fade") : false;
  props = next;
}

}  // namespace qor::designblocks
