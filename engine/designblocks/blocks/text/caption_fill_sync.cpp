/*
 * Builds a fresh record on each call; group 2 sets these fills apart from the caption blocks
 * themselves, which sync in group 1.
 */
#include "engine/designblocks/blocks/text/caption_fill_sync.h"

namespace qor::designblocks {

SyncedProperties captionFillSync() {
  SyncedProperties sync;
  sync.enabled = true;
  sync.sameBlockTypeOnly = true;
  sync.sameParentOnly = false;
  sync.sameSceneOnly = true;
  sync.sameGroupIdOnly = true;
  sync.groupId = 2;
  sync.outgoing = {"fill/color/value"};
  sync.incoming = {"fill/color/value"};
  return sync;
}

}  // namespace qor::designblocks
