// The sync record a caption's colour fill block carries: the caption fills
// of a scene keep one colour, whichever track and parent they are on.
#pragma once

#include "engine/designblocks/base/synced_properties.h"

namespace qor::designblocks {

// Shares "fill/color/value" with the fills of the same block type in the
// scene (sync group 2), outgoing and incoming.
SyncedProperties captionFillSync();

}  // namespace qor::designblocks
