// The cross-cut effect block and its document form.
#pragma once

#include <optional>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kCrossCutBlockKey = "//velmar.qor/effect/cross_cut";

// The cross-cut effect; it needs its image sampled with mipmaps.
class CrossCutBlock final : public DesignBlock<CrossCutBlock, CrossCut> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  bool requiresNonMipmappedSampling(Entity entity, SceneEntitiesService& entities) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

// "enabled" before "version", then the props. Reading gives the "enabled"
// of version 2 and later documents, nothing for older ones; a read that
// fails throws as the value forms do (types/json_forms.h) and leaves the
// props as they were.
inline constexpr int kCrossCutVersion = 2;
void writeCrossCut(cereal::JSONOutputArchive& archive, const CrossCut& crossCut, bool enabled);
std::optional<bool> readCrossCut(cereal::JSONInputArchive& archive, CrossCut& crossCut);

}  // namespace qor::designblocks
