#include "engine/media/video_thumbnail_cache.h"

#include <algorithm>
#include <utility>

#include "engine/gfx/image.h"

namespace qor::compute {

void VideoThumbnailCache::put(const std::string& uri, std::shared_ptr<VideoThumbnails> thumbnails) {
  remove(uri);
  std::erase(keys_, uri);
  while (keys_.size() >= kMaxEntries) {
    // The stalest stamp; stamps grow with every use.
    auto oldest = std::min_element(keys_.begin(), keys_.end(), [this](const std::string& a, const std::string& b) {
      return stampOf(a).value_or(0) < stampOf(b).value_or(0);
    });
    remove(*oldest);
    keys_.erase(oldest);
  }
  add(uri, std::move(thumbnails));
  keys_.push_back(uri);
}

void VideoThumbnailCache::erase(const std::string& uri) {
  remove(uri);
  std::erase(keys_, uri);
}


}  // namespace qor::compute
