// The blur loop animation and its document form.
#pragma once

#include "engine/designblocks/model/design_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kBlurLoopAnimationBlockKey = "//velmar.qor/animation/blur_loop";

class BlurLoopAnimationBlock final : public DesignBlock<BlurLoopAnimationBlock, BlurLoopAnimation> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void applyAnimation(Entity animation, Entity target, SceneEntitiesService& entities,
                      const AnimationEvaluation& evaluation) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

// "version", "intensity". A read that fails throws as the value forms do
// (types/json_forms.h) and leaves the props as they were.
inline constexpr int kBlurLoopVersion = 1;
void writeBlurLoopAnimation(cereal::JSONOutputArchive& archive, const BlurLoopAnimation& props);
void readBlurLoopAnimation(cereal::JSONInputArchive& archive, BlurLoopAnimation& props);

}  // namespace qor::designblocks
