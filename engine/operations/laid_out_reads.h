// The doors of the reads of a laid-out scene: an edit that reads a block's
// laid-out frame (the scene brought up to date once, then the block's frame,
// or the edit's own error for a block that was never laid out), and the
// questions about the viewport.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/up_to_date.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/result/result.h"

namespace qor::operations {

struct LaidOutFrame {
  entities::UpToDate fresh;
  designblocks::DesignBlockFrame frame;
};

// The block's frame after the scene was brought up to date (`force`: also
// in playback or with implicit updates off); `notLaidOut` when it has none.
Result<LaidOutFrame> laidOutFrame(core::ServiceRegistry& services, ecs::Entity block, bool force, ErrorId notLaidOut);

// Before a question about the viewport (the current page, the blocks nearest
// its centre, blocks measured on the screen): the laid-out frames, seen
// through the camera as the systems placed it; the witness of that pass.
Result<entities::UpToDate> settleViewport(core::ServiceRegistry& services);

}  // namespace qor::operations
