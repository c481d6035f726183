#include "engine/designblocks/blocks/animations/baseline_animation_block.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_maths.h"
#include "engine/designblocks/model/block_geometry.h"
#include "engine/designblocks/model/render_block_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

using namespace types::jsonfields;

void BaselineAnimationBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  renderblocks::addAnimationComponents(entities, entity, {.loop = false, .text = false, .easing = true,
                                                        .duration = 0.6f, .textProps = true});
}

void BaselineAnimationBlock::evaluateAnimation(Entity animation, SceneEntitiesService& entities,
                                               const AnimationEvaluation& evaluation,
                                               animation::AnimationOverrides& overrides, glm::vec2 position,
                                               glm::vec2 size, AnimationTarget target) const {
  const BaselineAnimation* props = entities.registry.tryGet<BaselineAnimation>(animation);
  if (props == nullptr) return;
  const scene::LocalToParent* transform = entities.registry.tryGet<scene::LocalToParent>(target.entity);
  const glm::mat4 localToParent = transform != nullptr ? transform->value : glm::mat4(1.0f);
  const VisualOutsets outsets = DesignBlockUtils::getVisualOutsets(target.entity, entities);
  animmath::evaluateBaseline(*props, evaluation, localToParent,
                             glm::vec4(outsets.leading.x, outsets.leading.y, outsets.trailing.x, outsets.trailing.y),
                             position, size, overrides);
}

void BaselineAnimationBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                       Entity entity) const {
  const auto* props = services.get<SceneEntitiesService>().registry.tryGet<BaselineAnimation>(entity);
  writeBaselineAnimation(archive, props != nullptr ? *props : BaselineAnimation{});
}

void BaselineAnimationBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                         Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  BaselineAnimation read = renderblocks::propsForReading<BaselineAnimation>(entities, entity);
  readBaselineAnimation(archive, read);
  renderblocks::propsForReading<BaselineAnimation>(entities, entity) = read;
}

void writeBaselineAnimation(Out& archive, const BaselineAnimation& props) {
  writeVersion(archive, kBaselineVersion);
  writeUint(archive, "direction", static_cast<std::uint32_t>(props.direction));
}

void readBaselineAnimation(In& archive, BaselineAnimation& props) {
  readVersion(archive);
  props.direction = readEnum(archive, "direction", BaselineAnimationDirection::Left);
}

}  // namespace qor::designblocks
