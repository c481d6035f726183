// The post-layout system: once every block has its final frame for the
// pass, walks the root scene's block tree breadth first and calls each laid
// out block type's postLayout. A graphic block whose outline inputs did not
// change since its last post-layout (as its PostLayoutChangeTracker saw
// them), and whose fill does not follow its content, is left as it is.
#pragma once

#include <vector>

#include "engine/designblocks/base/design_block.h"
#include "engine/entities/system.h"

namespace qor::designblocks {

// The walk queue of the post-layout system, kept on one entity of the
// engine-global registry so that a frame does not allocate once the queue
// has reached the tree's size. During a pass, `changed` lists the entities
// whose changes the pass took (and the blocks their shape blocks serve);
// `marks` holds, by entity index, those of them not visited yet (null
// elsewhere). Both are empty between passes.
struct PostLayoutScratch {
  std::vector<Entity> queue;
  std::vector<Entity> changed;
  std::vector<Entity> marks;
};

class DesignBlocksPostLayoutSystem final : public entities::System<DesignBlocksPostLayoutSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::designblocks
