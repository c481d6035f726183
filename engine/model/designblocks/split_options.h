// How a timed block is cut in two (operations::split).
#pragma once

namespace qor::operations {

struct SplitOptions {
  // The copy goes into the block's parent, right behind the block.
  bool attachToParent = true;
  // With attachToParent: both parts end up side by side in a track (a new
  // one unless the block already sits in a track).
  bool createParentTrackIfNeeded = false;
  bool selectNewBlock = true;
};

}  // namespace qor::operations
