// The playback record of a design block that shows a video fill: which
// source it was made for, the block's video decoder and the media time the
// decoder is asked for. Copies of a record share its decoder; the last one
// to go releases it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/ecs/entity.h"

namespace qor::designblocks {

struct VideoPlayback {
  std::string uri;
  // Empty when the container hands out its frames itself.
  std::shared_ptr<const std::uint32_t> decoder;
  float time = 0.0f;
  ecs::Entity fill = ecs::nullEntity;
  bool operator==(const VideoPlayback&) const = default;
};

}  // namespace qor::designblocks
