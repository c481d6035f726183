// Decoded frames of one video for frame requests: a codec decoder of its own
// over the loaded container of a URI, moved to each requested time; a
// frame is handed out once the decoder has settled on it. Containers that
// compose their own frames (animated GIF, animated PNG, Lottie) hand the
// frame of a time out at once, without a decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "engine/core/core_fwd.h"
#include "engine/gfx/core/matrix.h"
#include "engine/result/result.h"

namespace qor::gfx {
class Image;
}
namespace qor::compute {
class IAVContainer;
}

namespace qor::codec {

class CodecService;

class VideoFrameReader {
 public:
  struct Loading {};
  using Opening = std::variant<Loading, Result<std::unique_ptr<VideoFrameReader>>>;

  // Errors: "EDITOR.VIDEO_FETCH_FAILED" for a video that does not load,
  // "EDITOR.VIDEO_DECODER_CREATE_FAILED" caused by the decoder's error.
  static Opening open(core::ServiceRegistry& services, const std::string& uri);
  ~VideoFrameReader();
  VideoFrameReader(const VideoFrameReader&) = delete;
  VideoFrameReader& operator=(const VideoFrameReader&) = delete;

  // The frame shown at `time` seconds of the video; null while it decodes.
  // Errors: "EDITOR.VIDEO_DECODE_FAILED" caused by the decoder's error.
  Result<std::shared_ptr<gfx::Image>> frameAt(double time);
  const gfx::Matrix& display() const { return display_; }
  double duration() const { return duration_; }
  const std::string& uri() const { return uri_; }

 private:
  VideoFrameReader(CodecService* codec, std::uint32_t handle, std::shared_ptr<const compute::IAVContainer> frames,
                   std::string uri, gfx::Matrix display, double duration);

  // Set for a codec decoder; `frames_` for a container of composed frames.
  CodecService* codec_;
  std::weak_ptr<CodecService* const> lifetime_;
  std::uint32_t handle_;
  std::shared_ptr<const compute::IAVContainer> frames_;
  std::string uri_;
  gfx::Matrix display_;
  double duration_;
};

}  // namespace qor::codec
