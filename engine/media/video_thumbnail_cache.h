// The cache of video thumbnails: for each video source URI, the frames of
// the video drawn at most 512 pixels a side through its display matrix,
// taken at the middles of 16 equal slices of its duration. The thumbnail
// generator makes them, once per video, and every fill of that URI draws
// from them while thumbnails render (render mode 2), so page atlases and
// block thumbnails reuse decoded frames instead of decoding each time.
// Finding or putting an entry stamps it as used; beyond kMaxEntries videos
// the entry used least recently goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/service.h"
#include "engine/utils/cache.h"

namespace qor::gfx {
class Image;
}

namespace qor::compute {

struct VideoThumbnails {
  static constexpr std::size_t kCount = 16;
  // In the order they arrived.
  std::vector<std::shared_ptr<gfx::Image>> images;
  // Alive while the frames are being asked for: an entry whose request went
  // away (its fill was destroyed) before it was complete is made anew.
  std::weak_ptr<const void> making;
  bool complete() const { return images.size() >= kCount; }
};

class VideoThumbnailCache : public core::Service<VideoThumbnailCache>, public utils::Cache<VideoThumbnails> {
 public:
  static constexpr std::size_t kMaxEntries = 32;

  // Inserts the entry of `uri` or replaces its value.
  void put(const std::string& uri, std::shared_ptr<VideoThumbnails> thumbnails);
  void erase(const std::string& uri);
};

}  // namespace qor::compute
