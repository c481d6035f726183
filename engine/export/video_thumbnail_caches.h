// The cached frames of the videos a thumbnail draws (video_thumbnail_cache.h):
// whether every video fill of a block or a block below it has them, and
// the start of their making. Each video's 16 frames are asked of the video
// playback system through a frame request on one of its fills, drawn at
// most 512 pixels a side through the video's display matrix and kept under
// its URI; a frame that fails drops the entry, so the next check starts
// over.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::exports {

// True when every video fill of `block` and the blocks below it that needs
// decoding has its frames cached; starts making those that are missing.
bool areVideoThumbnailCachesInHierarchyComplete(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::exports
