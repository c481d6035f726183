// The adjustments effect block and its document form.
#pragma once

#include <optional>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kAdjustmentsBlockKey = "//velmar.qor/effect/adjustments";

// The photo adjustments effect; all-zero sliders leave it out of the chain.
class AdjustmentsBlock final : public DesignBlock<AdjustmentsBlock, Adjustments> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  bool isNoOp(Entity entity, SceneEntitiesService& entities) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

// "enabled" before "version", then the props. Reading gives the "enabled"
// of version 2 and later documents, nothing for older ones; a read that
// fails throws as the value forms do (types/json_forms.h) and leaves the
// props as they were.
inline constexpr int kAdjustmentsVersion = 2;
void writeAdjustments(cereal::JSONOutputArchive& archive, const Adjustments& adjustments, bool enabled);
std::optional<bool> readAdjustments(cereal::JSONInputArchive& archive, Adjustments& adjustments);

}  // namespace qor::designblocks
