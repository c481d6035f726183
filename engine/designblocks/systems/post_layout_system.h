// The post-layout system: once every block has its final frame for the
// pass, walks the root scene's block tree breadth first and calls each laid
// out block type's postLayout.
#pragma once

#include <vector>

#include "engine/designblocks/model/design_block.h"
#include "engine/entities/system.h"

namespace qor::designblocks {

// The walk queue of the post-layout system, kept on one entity of the
// engine-global registry so that a frame does not allocate once the queue
// has reached the tree's size.
struct PostLayoutScratch {
  std::vector<Entity> queue;
};

class DesignBlocksPostLayoutSystem final : public entities::System<DesignBlocksPostLayoutSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::designblocks
