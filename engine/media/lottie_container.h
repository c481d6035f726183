// A Lottie animation as a frame sequence: parsed once by the drawing
// layer's Lottie player, its frame for a time rendered on request at the
// animation's size. The duration is the frame count over the frame rate;
// times before 0 and past the end loop over the animation. isFrameReady
// renders a frame on a thread of its own (one at a time), which the frame
// operations then hand out; a frame they are asked for otherwise is
// rendered on the calling thread (waiting for the one being rendered). The
// last frame rendered is kept.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "engine/media/av_container.h"
#include "engine/result/result.h"

namespace qor::gfx {
class LottieAnimation;
struct DecodeLimits;
}

namespace qor::compute {

class LottieContainer final : public IAVContainer {
 public:
  // The animation of `data`, or why it cannot be drawn. Its embedded
  // pictures keep to `limits` (lottie/image_assets.h).
  static Result<std::shared_ptr<IAVContainer>> load(const types::Data& data, const gfx::DecodeLimits& limits);
  // Bytes that are no animation give a container without one.
  LottieContainer(const types::Data& data, const gfx::DecodeLimits& limits);
  LottieContainer(const types::Data& data, std::shared_ptr<gfx::LottieAnimation> animation);

  AVContainerType getContainerType() const override { return AVContainerType::Lottie; }
  const types::Data& getData() const override { return data_; }
  bool hasVideo() const override { return animation_ != nullptr; }
  bool hasAudio() const override { return false; }
  bool hasEncodedVideo() const override { return false; }
  bool hasEncodedAudio() const override { return false; }
  bool supportsFrameAccess() const override { return true; }
  const std::string& getVideoCodec() const override;
  std::int32_t getNALLengthSize() const override { return 0; }
  std::int32_t getDisplayWidth() const override { return width_; }
  std::int32_t getDisplayHeight() const override { return height_; }
  std::int32_t getCodedWidth() const override { return width_; }
  std::int32_t getCodedHeight() const override { return height_; }
  gfx::Matrix getVideoTransform() const override { return {}; }
  std::int32_t getVideoTimescale() const override { return 1000; }
  std::int32_t getFirstCompositionOffset() const override { return 0; }
  std::int32_t getMaxPresentationDelta() const override { return 0; }
  std::int32_t getMaxCompositionOffset() const override { return 0; }
  std::int32_t getVideoFrameCount() const override;
  double getVideoStartTime() const override { return 0.0; }
  double getVideoDuration() const override { return duration_; }
  double getDuration() const override { return duration_; }
  std::shared_ptr<IImage> getFrameImage(double time) const override;
  std::shared_ptr<gfx::Image> getFrameSkImage(double time) const override;
  bool isFrameReady(double time) const override;
  ~LottieContainer() override;

 private:
  // The frame shown at `time`; nothing without animation, size or a finite
  // time.
  std::optional<std::size_t> frameAt(double time) const;
  // The rendering on its own thread that has ended becomes the kept frame.
  // Under `frames_->mutex`.
  void collectRendered() const;

  struct Frames;
  types::Data data_;
  std::shared_ptr<gfx::LottieAnimation> animation_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  double duration_ = 0.0;
  std::unique_ptr<Frames> frames_;
};

}  // namespace qor::compute
