// Animated GIF files: every frame decoded at load into palette indices with
// its timing (giflib), full-canvas frames composed on request with the GIF
// disposal methods and kept in a 100 MiB cache. The canvas and the decoded
// frames are held to the decode budget of the drawing layer: a file whose
// canvas alone exceeds it is refused, and decoding stops at the frame that
// would exceed it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/gfx/codec/image_decoding.h"
#include "engine/media/av_container.h"
#include "engine/media/frame_cache.h"
#include "engine/result/result.h"

namespace qor::compute {

class GIFContainer final : public IAVContainer {
 public:
  struct Frame {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    std::int32_t delayMs = 30;
    std::int32_t disposal = 0;
    std::int32_t transparentIndex = -1;
    std::vector<std::uint8_t> colors;  // R, G, B per entry; empty without a table
    std::vector<std::uint8_t> pixels;  // palette indices, row-major
  };

  // "UTILS.GIF_PARSE_FAILED" for empty or non-GIF data and for a canvas
  // beyond `limits`.
  static Result<std::shared_ptr<GIFContainer>> load(const types::Data& data, const gfx::DecodeLimits& limits);

  AVContainerType getContainerType() const override { return AVContainerType::GIF; }
  const types::Data& getData() const override { return data_; }
  bool hasVideo() const override { return true; }
  bool hasAudio() const override { return false; }
  bool hasEncodedVideo() const override { return false; }
  bool hasEncodedAudio() const override { return false; }
  bool supportsFrameAccess() const override { return true; }
  const std::string& getVideoCodec() const override;
  std::int32_t getNALLengthSize() const override { return 0; }
  std::int32_t getDisplayWidth() const override { return canvasWidth_; }
  std::int32_t getDisplayHeight() const override { return canvasHeight_; }
  std::int32_t getCodedWidth() const override { return canvasWidth_; }
  std::int32_t getCodedHeight() const override { return canvasHeight_; }
  gfx::Matrix getVideoTransform() const override { return {}; }
  std::int32_t getVideoTimescale() const override { return 100; }
  std::int32_t getFirstCompositionOffset() const override { return 0; }
  std::int32_t getMaxPresentationDelta() const override { return 0; }
  std::int32_t getMaxCompositionOffset() const override { return 0; }
  std::int32_t getVideoFrameCount() const override { return std::int32_t(frames_.size()); }
  double getVideoStartTime() const override { return 0.0; }
  double getVideoDuration() const override { return totalDurationMs_ / 1000.0; }
  double getDuration() const override { return totalDurationMs_ / 1000.0; }
  std::shared_ptr<IImage> getFrameImage(double time) const override;
  std::shared_ptr<gfx::Image> getFrameSkImage(double time) const override;

  // Frame `index` composed anew, without the cache; null past the frames.
  std::shared_ptr<gfx::Image> composeFrame(std::size_t index) const;
  const std::vector<Frame>& frames() const { return frames_; }

 private:
  GIFContainer() : cache_(std::uint64_t(100) << 20) {}
  void drawFrame(const Frame& frame, std::uint8_t* canvas) const;
  void clearRect(const Frame& frame, std::uint8_t* canvas) const;

  std::int32_t canvasWidth_ = 0;
  std::int32_t canvasHeight_ = 0;
  std::int32_t totalDurationMs_ = 0;
  types::Data data_;
  std::vector<Frame> frames_;
  std::vector<media::FrameInterval> timeline_;
  mutable media::FrameCache cache_;
  friend struct GifDecoding;
};

}  // namespace qor::compute
