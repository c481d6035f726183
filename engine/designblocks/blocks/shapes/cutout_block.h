// The cutout block: a cut line for a cutter or plotter, from SVG path data
// stretched to the block's frame, grown by an offset and rounded by a
// smoothing radius. It stays above its siblings and has no blend mode.
#pragma once

#include "engine/designblocks/blocks/shapes/cutout_paths.h"
#include "engine/designblocks/base/design_block.h"

namespace qor::designblocks {

inline constexpr const char* kCutoutBlockKey = "//velmar.qor/cutout";
inline constexpr int kCutoutVersion = 2;

class CutoutBlock final : public DesignBlock<CutoutBlock, Cutout> {
 public:
  Entity initializeEntity(const std::string& typeKey, core::ServiceRegistry& services, const core::EditorRole& role,
                          Entity entity, bool withRenderBlocks) const override;
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  // Scales the path data, the offset and the smoothing with the block.
  void applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                         float factor) const override;
  // "version", "path", "offset", "type", "smoothing"; documents before
  // version 2 have no smoothing (0).
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
  void postDeserialize(core::ServiceRegistry& services, Entity entity) const override;

  // The block's cut paths, rebuilt first when the props or frame changed.
  static CachedPaths& getCachedPaths(SceneEntitiesService& entities, Entity entity);
};

}  // namespace qor::designblocks
