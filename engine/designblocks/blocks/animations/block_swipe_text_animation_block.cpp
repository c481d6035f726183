/*
 * Plugs the block swipe text animation into the shared AnimationBlock template and defines its
 * document form. Its evaluation ignores the target, position and size: animmath works from the
 * props and the evaluation alone and writes the overrides. The setup constant marks it as a text
 * animation and links the write, read and evaluate functions to the template instantiated below
 * it.
 */
#include "engine/designblocks/blocks/animations/block_swipe_text_animation_block.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_block_members.h"
#include "engine/designblocks/blocks/animations/animation_maths.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

using namespace types::jsonfields;

static void evaluateBlockSwipeText(Entity animation, SceneEntitiesService& entities,
                                   const AnimationEvaluation& evaluation, animation::AnimationOverrides& overrides,
                                   glm::vec2 /*position*/, glm::vec2 /*size*/, AnimationTarget /*target*/) {
  const BlockSwipeTextAnimation* props = entities.registry.tryGet<BlockSwipeTextAnimation>(animation);
  if (props == nullptr) return;
  animmath::evaluateBlockSwipe(*props, evaluation, overrides);
}

template <> constexpr AnimationSetup<BlockSwipeTextAnimation> kAnimationSetup<BlockSwipeTextAnimationBlock>{
    .components = {.loop = false, .text = true, .easing = false, .duration = 1.2f, .textProps = true},
    .write = writeBlockSwipeTextAnimation, .read = readBlockSwipeTextAnimation, .evaluate = evaluateBlockSwipeText};
template class AnimationBlock<BlockSwipeTextAnimationBlock, BlockSwipeTextAnimation>;

void writeBlockSwipeTextAnimation(Out& archive, const BlockSwipeTextAnimation& props) {
  writeVersion(archive, kBlockSwipeTextVersion);
  writeUint(archive, "direction", static_cast<std::uint32_t>(props.direction));
  writeBool(archive, "useTextColor", props.useTextColor);
  // The colour is written even when useTextColor is set, because the reader asks for all three
  // fields regardless of the flag.
  archive(cereal::make_nvp("blockColor", props.blockColor));
}

void readBlockSwipeTextAnimation(In& archive, BlockSwipeTextAnimation& props) {
  readVersion(archive);
  // Fields are collected in a copy and moved into props at the end. If blockColor fails after
  // direction has been read, props must not be left with the new direction and the old colour.
  BlockSwipeTextAnimation next = props;
  next.direction = readEnum(archive, "direction", BlockSwipeTextAnimationDirection::Left);
  next.useTextColor = readBool(archive, "useTextColor");
  readObject(archive, "blockColor", next.blockColor);
  props = std::move(next);
}

}  // namespace qor::designblocks
