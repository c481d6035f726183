// A request for a sequence of decoded frames of a video fill, put on the
// fill by the thumbnail generator and served by the video playback system:
// frame i shows the video at timeBegin + i × timeStep. The playback system
// makes the decoder when the video has loaded, hands out one frame per
// pass and removes the request after the last frame or an error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/gfx/core/matrix.h"
#include "engine/result/result.h"

namespace qor::gfx {
class Image;
}
namespace qor::codec {
class VideoFrameReader;
}

namespace qor::compute {

// (frame or error, the video's display matrix, frame index).
using VideoFrameCallback = std::function<void(Result<std::shared_ptr<gfx::Image>>, const gfx::Matrix&, std::int32_t)>;

struct VideoFillImageRequest {
  std::int32_t numberOfFrames = 0;
  double timeBegin = 0.0;
  double timeStep = 0.0;
  VideoFrameCallback callback;
  // Empty until the video has loaded; the last copy of the request to go
  // releases the decoder.
  std::shared_ptr<codec::VideoFrameReader> decoderHandle;
  std::int32_t frameIndex = 0;
  // The source the decoder was made for.
  std::string uri;
};

}  // namespace qor::compute
