// Animated PNG files: the chunk walk that records each frame's control
// data and where its image data lies (no pixel is decoded at load), the
// standalone PNG of one frame, and the container that composes full-canvas
// frames with the dispose and blend operations, decoding each frame's PNG
// with the drawing layer's codec within its decode budget.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/gfx/codec/image_decoding.h"
#include "engine/media/av_container.h"
#include "engine/media/frame_cache.h"
#include "engine/result/result.h"

namespace qor::media {

struct ChunkSpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct APNGFrame {
  std::uint32_t width = 0, height = 0, xOffset = 0, yOffset = 0;
  std::uint16_t delayNum = 0, delayDen = 0;
  std::uint8_t disposeOp = 0, blendOp = 0;
  std::vector<ChunkSpan> dataSpans;
};

struct APNGImage {
  std::uint32_t canvasWidth = 0, canvasHeight = 0;
  std::uint32_t numPlays = 0;
  std::vector<std::uint8_t> ihdr;
  std::vector<std::vector<std::uint8_t>> extraChunks;
  std::vector<APNGFrame> frames;
  types::Data data;
};

// The "UTILS.APNG_..." errors for files that are no sound animated PNG;
// a file of more than `maxFrames` frames is refused with
// "UTILS.APNG_TOO_MANY_FRAMES" before any further frame is recorded.
Result<APNGImage> loadAPNG(const types::Data& data, std::uint64_t maxFrames);
// A PNG file of one frame: IHDR with the frame's size, the file's colour
// chunks, one IDAT with the frame's data, IEND.
Result<std::vector<std::uint8_t>> buildFramePng(const APNGImage& image, std::size_t index);

}  // namespace qor::media

namespace qor::compute {

class APNGContainer final : public IAVContainer {
 public:
  // A canvas beyond the decode budget is refused with
  // "UTILS.APNG_INVALID_IHDR", frames whose delays add up to more
  // milliseconds than the timeline holds (2^31 - 1) with
  // "UTILS.APNG_DURATION_TOO_LONG".
  static Result<std::shared_ptr<APNGContainer>> make(media::APNGImage image, const gfx::DecodeLimits& limits);

  AVContainerType getContainerType() const override { return AVContainerType::APNG; }
  const types::Data& getData() const override { return image_.data; }
  bool hasVideo() const override { return true; }
  bool hasAudio() const override { return false; }
  bool hasEncodedVideo() const override { return false; }
  bool hasEncodedAudio() const override { return false; }
  bool supportsFrameAccess() const override { return true; }
  const std::string& getVideoCodec() const override;
  std::int32_t getNALLengthSize() const override { return 0; }
  std::int32_t getDisplayWidth() const override { return std::int32_t(image_.canvasWidth); }
  std::int32_t getDisplayHeight() const override { return std::int32_t(image_.canvasHeight); }
  std::int32_t getCodedWidth() const override { return std::int32_t(image_.canvasWidth); }
  std::int32_t getCodedHeight() const override { return std::int32_t(image_.canvasHeight); }
  gfx::Matrix getVideoTransform() const override { return {}; }
  std::int32_t getVideoTimescale() const override { return 1000; }
  std::int32_t getFirstCompositionOffset() const override { return 0; }
  std::int32_t getMaxPresentationDelta() const override { return 0; }
  std::int32_t getMaxCompositionOffset() const override { return 0; }
  std::int32_t getVideoFrameCount() const override { return std::int32_t(image_.frames.size()); }
  double getVideoStartTime() const override { return 0.0; }
  double getVideoDuration() const override { return totalDurationMs_ / 1000.0; }
  double getDuration() const override { return totalDurationMs_ / 1000.0; }
  std::shared_ptr<IImage> getFrameImage(double time) const override;
  std::shared_ptr<gfx::Image> getFrameSkImage(double time) const override;
  // The frame as the animation shows it, composed from the nearest frame
  // before it that fixes the canvas: a kept (cached) frame, a frame that
  // replaces the whole canvas, the clearing of the whole canvas, or the
  // first frame. A long walk keeps a frame on its way after every
  // kSnapshotFrames frames or kSnapshotCanvases canvases' worth of decoded
  // pixels. The pixels are those of a walk from the first frame.
  std::shared_ptr<gfx::Image> composeFrame(std::size_t index) const;
  // How many times a frame's picture was decoded (or tried) so far.
  std::size_t decodedFrames() const { return decodedFrames_; }

  static constexpr std::size_t kSnapshotFrames = 256;
  static constexpr std::uint64_t kSnapshotCanvases = 16;

 private:
  APNGContainer(media::APNGImage image, const gfx::DecodeLimits& limits, std::uint64_t budget);
  bool drawFrame(const media::APNGFrame& frame, std::size_t index, std::uint8_t* canvas) const;
  bool coversCanvas(const media::APNGFrame& frame) const;
  // Puts the canvas before the first frame to draw for `index` into
  // `canvas` and gives that frame; `startsDrawn` tells whether that canvas
  // holds only because the frame replaces it.
  std::size_t startCanvas(std::size_t index, gfx::Bitmap& canvas, bool& startsDrawn) const;
  // Composes `index` into `canvas`; false when the walk must start further
  // back (its first frame did not decode).
  bool walk(std::size_t index, gfx::Bitmap& canvas) const;

  media::APNGImage image_;
  gfx::DecodeLimits limits_;
  std::int32_t totalDurationMs_ = 0;
  std::vector<media::FrameInterval> timeline_;
  mutable media::FrameCache cache_;
  // Frames found not to decode, which replace no canvas.
  mutable std::vector<bool> undecodable_;
  mutable std::size_t decodedFrames_ = 0;
};

}  // namespace qor::compute
