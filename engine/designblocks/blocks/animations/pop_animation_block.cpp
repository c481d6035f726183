#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_block_members.h"
#include "engine/designblocks/blocks/animations/easing.h"
#include "engine/designblocks/blocks/animations/in_out_animation_blocks.h"
#include "engine/designblocks/blocks/animations/motion_animation_blocks.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

// Scale u = EaseOutSpring(p) (in) or 1 - EaseInSpring(p) (otherwise) on the
// raw progress p, about the frame's centre. Opacity: in reaches the base at
// half time (min(1, 2p)); out keeps it for the first half, then falls
// linearly; a loop fades by the eased progress.
static void evaluatePop(Entity /*animation*/, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                        animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                        AnimationTarget target) {
  using animation::AnimationEasing;
  using animation::AnimationKind;
  const float p = evaluation.progress;
  const bool in = evaluation.kind == AnimationKind::In;
  const float u = in ? animation::evaluateEasing(AnimationEasing::EaseOutSpring, p)
                     : 1.0f - animation::evaluateEasing(AnimationEasing::EaseInSpring, p);
  const auto* m = std::as_const(entities.registry).tryGet<scene::LocalToParent>(target.entity);
  inout::scaleAbout(m != nullptr ? m->value : glm::mat4(1.0f), position, size, {0.5f, 0.5f}, u, u, overrides);
  const float base = renderblocks::targetOpacity(entities, target.entity);
  float opacity = base;
  switch (evaluation.kind) {
    case AnimationKind::In: opacity = std::clamp(2.0f * p, 0.0f, 1.0f) * base; break;
    case AnimationKind::Out: opacity = (1.0f - std::clamp(2.0f * p - 1.0f, 0.0f, 1.0f)) * base; break;
    case AnimationKind::Loop: opacity = (1.0f - evaluation.easedProgress) * base; break;
  }
  if (std::isfinite(opacity)) overrides.opacity = opacity;
}

template <> constexpr AnimationSetup<PopAnimation> kAnimationSetup<PopAnimationBlock>{
    .components = {.loop = false, .text = false, .easing = false, .duration = 0.6f, .textProps = true},
    .write = writeVersionOnlyForm<PopAnimation>, .read = readVersionOnlyForm<PopAnimation>, .evaluate = evaluatePop};
template class AnimationBlock<PopAnimationBlock, PopAnimation>;

}  // namespace qor::designblocks
