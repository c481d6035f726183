// The block swipe text in and out animation, which sweeps a coloured block
// over the text, and its document form.
#pragma once

#include "engine/designblocks/model/design_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kBlockSwipeTextAnimationBlockKey = "//velmar.qor/animation/block_swipe_text";

class BlockSwipeTextAnimationBlock final
    : public DesignBlock<BlockSwipeTextAnimationBlock, BlockSwipeTextAnimation> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void evaluateAnimation(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                         AnimationTarget target) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

// "version", "direction", "useTextColor", "blockColor".
// A read that fails throws as the value forms do (types/json_forms.h) and
// leaves the props as they were; a direction outside its enumeration is
// refused.
inline constexpr int kBlockSwipeTextVersion = 1;
void writeBlockSwipeTextAnimation(cereal::JSONOutputArchive& archive, const BlockSwipeTextAnimation& props);
void readBlockSwipeTextAnimation(cereal::JSONInputArchive& archive, BlockSwipeTextAnimation& props);

}  // namespace qor::designblocks
