// The metrics block: a diagnostic design block that shows, refreshed on
// every update, the number of entities, the time per update, the memory of
// the loaded resources and the frames per second, as text blocks in a
// vertical stack it generates. It draws nothing itself, cannot be selected,
// has no blend mode and writes nothing of its own into documents.
#pragma once

#include <string>
#include <vector>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/metrics_props.h"

namespace qor::designblocks {

class MetricsBlock final : public DesignBlock<MetricsBlock, Metrics> {
 public:
  Entity initializeEntity(const std::string& typeKey, core::ServiceRegistry& services, const core::EditorRole& role,
                          Entity entity, bool withRenderBlocks) const override;
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void update(core::ServiceRegistry& services, Entity entity, DesignBlockContext& context) const override;
  void postDeserialize(core::ServiceRegistry& services, Entity entity) const override;
};

// The overlay's lines for the block, with the clock's samples added to its
// windows first.
std::vector<std::string> metricsLines(core::ServiceRegistry& services, Entity entity);

}  // namespace qor::designblocks
