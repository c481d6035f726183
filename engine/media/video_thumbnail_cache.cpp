/*
 * Keeps the thumbnail cache within its bound by making room before each insertion.
 */
#include "engine/media/video_thumbnail_cache.h"

#include <utility>

#include "engine/gfx/scale/image.h"

namespace qor::compute {

void VideoThumbnailCache::put(const std::string& uri, std::shared_ptr<VideoThumbnails> thumbnails) {
  // Dropped first, so replacing an entry of a full cache evicts no other video.
  remove(uri);
  while (size() >= kMaxEntries) remove(*leastRecentlyUsed());
  add(uri, std::move(thumbnails));
}

void VideoThumbnailCache::erase(const std::string& uri) { remove(uri); }

}  // namespace qor::compute
