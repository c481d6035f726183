// The pop, spin and Ken Burns in and out animations. Pop grows the block out
// of its centre with a springy overshoot, spin turns it about its centre,
// Ken Burns zooms and pans the fill's content inside the unchanged frame
// (it writes the block's animated crop, never its own Crop).
#pragma once

#include "engine/designblocks/model/design_block.h"
#include "engine/model/animation/animation_components.h"
#include "engine/types/value_types.h"

namespace qor::designblocks {

inline constexpr const char* kPopAnimationBlockKey = "//velmar.qor/animation/pop";
inline constexpr const char* kSpinAnimationBlockKey = "//velmar.qor/animation/spin";
inline constexpr const char* kKenBurnsAnimationBlockKey = "//velmar.qor/animation/ken_burns";

// No easing component: the spring curves are fixed.
class PopAnimationBlock final : public DesignBlock<PopAnimationBlock, PopAnimation> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void evaluateAnimation(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                         AnimationTarget target) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

class SpinAnimationBlock final : public DesignBlock<SpinAnimationBlock, SpinAnimation> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void evaluateAnimation(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                         AnimationTarget target) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

class KenBurnsAnimationBlock final : public DesignBlock<KenBurnsAnimationBlock, KenBurnsAnimation> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void applyAnimation(Entity animation, Entity target, SceneEntitiesService& entities,
                      const AnimationEvaluation& evaluation) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

namespace kenburns {

// The animated crop of a frame of size `frameSize` whose own crop is `crop`
// and whose transform is `localToParent`, at eased progress `e`. A frame
// of zero or non-finite size keeps the block's own crop.
types::Crop animatedCrop(const KenBurnsAnimation& props, bool in, float e, const types::Crop& crop,
                         glm::vec2 frameSize, const glm::mat4& localToParent);

}  // namespace kenburns

}  // namespace qor::designblocks
