// The baseline in and out animation, which moves a block's content along a
// baseline, and its document form.
#pragma once

#include "engine/designblocks/model/design_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kBaselineAnimationBlockKey = "//velmar.qor/animation/baseline";

class BaselineAnimationBlock final : public DesignBlock<BaselineAnimationBlock, BaselineAnimation> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void evaluateAnimation(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                         AnimationTarget target) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

// "version", "direction".
// A read that fails throws as the value forms do (types/json_forms.h) and
// leaves the props as they were; a direction outside its enumeration is
// refused.
inline constexpr int kBaselineVersion = 1;
void writeBaselineAnimation(cereal::JSONOutputArchive& archive, const BaselineAnimation& props);
void readBaselineAnimation(cereal::JSONInputArchive& archive, BaselineAnimation& props);

}  // namespace qor::designblocks
