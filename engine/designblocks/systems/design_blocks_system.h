// The per-frame block system: walks the block tree of the root scene from
// the top, wave by wave, lets every block's type do its per-frame work,
// rebuilds the blocks that blocks generate (they live for one frame of
// their generator) and destroys the blocks marked for deletion together
// with their descendants. With its DesignBlocksWalkTracker, a pass over a
// tree that did not change since the last whole walk processes only the
// blocks whose type updates every frame and those that generate blocks (in
// the order of that walk), then the blocks whose update was requested, and
// what they generate in the pass.
#pragma once

#include "engine/designblocks/base/design_block.h"
#include "engine/entities/system.h"

namespace qor::designblocks {

// Marks a block to be processed in the current frame's walk.
struct PendingElementProcessTag {};
// Marks a block to be destroyed, with its descendants, at the end of the
// next run of the per-frame block system.
struct PendingDeletionTag {};

class DesignBlocksSystem final : public entities::System<DesignBlocksSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

// The camera step of the per-frame update: runs the camera's type update
// with a context that refuses to generate blocks.
void updateCamera(Entity camera, DesignBlockContext& context, core::ServiceRegistry& services);

}  // namespace qor::designblocks
