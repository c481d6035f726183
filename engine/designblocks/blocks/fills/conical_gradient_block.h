// The conical gradient fill block and its document form.
#pragma once

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/types/gradient.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kConicalGradientBlockKey = "//velmar.qor/fill/gradient/conical";

// The angular gradient fill; its stops are the fill's GradientBase.
class ConicalGradientBlock final : public DesignBlock<ConicalGradientBlock, ConicalGradient> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

// "version", "gradient" (the stops) and "centerPoint" {"version", "x", "y"}.
// Reading replaces the stops with the document's; a read that fails throws
// as the value forms do (types/json_forms.h) and leaves its targets as they
// were.
inline constexpr int kConicalGradientVersion = 1;
void writeConicalGradient(cereal::JSONOutputArchive& archive, const ConicalGradient& gradient,
                          const types::GradientBase& stops);
void readConicalGradient(cereal::JSONInputArchive& archive, ConicalGradient& gradient, types::GradientBase& stops);

}  // namespace qor::designblocks
