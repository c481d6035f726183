/*
 * Plugs the baseline animation into the shared AnimationBlock template through a setup constant
 * that names its component settings and its write, read and evaluate functions. During evaluation
 * the target's parent transform and visual outsets are collected here, while the arithmetic and
 * the writing of overrides happen in animmath. If the animation entity has no BaselineAnimation,
 * the overrides stay untouched. The document form is a version followed by the direction as an
 * unsigned integer.
 */
#include "engine/designblocks/blocks/animations/baseline_animation_block.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_block_members.h"
#include "engine/designblocks/blocks/animations/animation_maths.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

using namespace types::jsonfields;

static void evaluateBaseline(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                             animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                             AnimationTarget target) {
  const BaselineAnimation* props = entities.registry.tryGet<BaselineAnimation>(animation);
  if (props == nullptr) return;
  const scene::LocalToParent* transform = entities.registry.tryGet<scene::LocalToParent>(target.entity);
  // A target without LocalToParent is treated as sitting untransformed in its parent, hence the
  // identity matrix.
  const glm::mat4 localToParent = transform != nullptr ? transform->value : glm::mat4(1.0f);
  const VisualOutsets outsets = DesignBlockUtils::getVisualOutsets(target.entity, entities);
  // The outsets are packed as leading x, leading y, trailing x, trailing y; the vec4 carries no
  // names, so this order has to be kept.
  animmath::evaluateBaseline(*props, evaluation, localToParent,
                             glm::vec4(outsets.leading.x, outsets.leading.y, outsets.trailing.x, outsets.trailing.y),
                             position, size, overrides);
}

template <> constexpr AnimationSetup<BaselineAnimation> kAnimationSetup<BaselineAnimationBlock>{
    .components = {.loop = false, .text = false, .easing = true, .duration = 0.6f, .textProps = true},
    .write = writeBaselineAnimation, .read = readBaselineAnimation, .evaluate = evaluateBaseline};
template class AnimationBlock<BaselineAnimationBlock, BaselineAnimation>;

void writeBaselineAnimation(Out& archive, const BaselineAnimation& props) {
  writeVersion(archive, kBaselineVersion);
  writeUint(archive, "direction", static_cast<std::uint32_t>(props.direction));
}

void readBaselineAnimation(In& archive, BaselineAnimation& props) {
  readVersion(archive);
  // The assignment happens only after readEnum returns, so a throw leaves props unchanged without
  // a temporary copy.
  props.direction = readEnum(archive, "direction", BaselineAnimationDirection::Left);
}

}  // namespace qor::designblocks
