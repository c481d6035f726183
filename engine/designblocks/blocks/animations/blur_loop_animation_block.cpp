#include "engine/designblocks/blocks/animations/blur_loop_animation_block.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_maths.h"
#include "engine/designblocks/model/render_block_components.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

void BlurLoopAnimationBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  renderblocks::addAnimationComponents(entities, entity, {.loop = true, .text = false, .easing = false,
                                                        .duration = 1.2f, .textProps = false});
}

void BlurLoopAnimationBlock::applyAnimation(Entity animation, Entity target, SceneEntitiesService& entities,
                                            const AnimationEvaluation& evaluation) const {
  auto& registry = entities.registry;
  const BlurLoopAnimation* props = registry.tryGet<BlurLoopAnimation>(animation);
  if (props == nullptr) return;
  const float blur = animmath::blurLoopBlur(*props, evaluation.progress);
  registry.getOrEmplace<animation::AnimationOverrides>(target);
  registry.patch<animation::AnimationOverrides>(target,
                                                [&](animation::AnimationOverrides& overrides) { overrides.blur = blur; });
}

void BlurLoopAnimationBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                       Entity entity) const {
  const auto* props = services.get<SceneEntitiesService>().registry.tryGet<BlurLoopAnimation>(entity);
  writeBlurLoopAnimation(archive, props != nullptr ? *props : BlurLoopAnimation{});
}

void BlurLoopAnimationBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                         Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  BlurLoopAnimation read = renderblocks::propsForReading<BlurLoopAnimation>(entities, entity);
  readBlurLoopAnimation(archive, read);
  renderblocks::propsForReading<BlurLoopAnimation>(entities, entity) = read;
}

void writeBlurLoopAnimation(Out& archive, const BlurLoopAnimation& props) {
  writeVersion(archive, kBlurLoopVersion);
  writeFloat(archive, "intensity", props.intensity);
}

void readBlurLoopAnimation(In& archive, BlurLoopAnimation& props) {
  readVersion(archive);
  props.intensity = readFloat(archive, "intensity");
}

}  // namespace qor::designblocks
