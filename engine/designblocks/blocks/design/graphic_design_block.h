// The graphic block: the general visible design block. Its outline comes
// from the shape render block named by its DesignBlockShape, its paint from
// the fill render block named by its Fill; the block itself holds stroke,
// drop shadow, opacity, effects, blur, placeholder controls and timing.
#pragma once

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/graphic_props.h"

namespace qor::designblocks {

class GraphicDesignBlock final : public DesignBlock<GraphicDesignBlock, GraphicProps> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity block) const override;
  void postLayout(core::ServiceRegistry& services, Entity block) const override;
  // Hit by its cached shape outline (the frame without one); the outline is
  // shown unless the shape block asks not to.
  void updateHitTestData(SceneEntitiesService& entities, DesignBlocksRegistry& registry, Entity block) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity block) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity block) const override;
};

// Asks the block's live shape block for its outline at the block's frame
// size and keeps it in the block's CachedShapePath (whose update signal
// fires); drops the cache when the shape is missing or destroyed. With
// `recentre`, an outline that was rebuilt is moved so that its bounds are
// centred on the frame. A block without a frame is left alone.
void refreshShapeOutline(core::ServiceRegistry& services, Entity block, bool recentre);

}  // namespace qor::designblocks
