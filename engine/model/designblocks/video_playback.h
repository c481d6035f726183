// The playback record of a design block that shows a video fill: which
// source it was made for, the block's video decoder and the media time the
// decoder is asked for, and the sound of the video's audio track (with the
// codec decoder that feeds it). Copies of a record share its decoder and
// its sound; the last one to go releases them.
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
  // Empty without an audio track or an audio context.
  std::shared_ptr<const std::uint32_t> sound;
  std::uint32_t audioDecoder = 0;
  float audioStartTime = 0.0f;
  // How often a looping fill has started its medium again (the count of
  // designblocks::mediaLoopCount at `time`).
  double loops = 0.0;
  bool operator==(const VideoPlayback&) const = default;
};

}  // namespace qor::designblocks
