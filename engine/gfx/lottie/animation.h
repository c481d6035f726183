// Lottie animations on rlottie: parsed once, rendered frame by frame into
// images.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/codec/image_decoding.h"

namespace qor::gfx {

class LottieAnimation {
 public:
  // Parses the animation's JSON. Only embedded image assets within the
  // decode budget are drawn; those that name files are never opened
  // (image_assets.h). An animation of more layers than the limits'
  // maxLottieLayers is refused before it is parsed (layer_count.h).
  // An error text for unparsable or refused data.
  static std::expected<std::shared_ptr<LottieAnimation>, std::string> make(std::string_view json,
                                                                           const DecodeLimits& limits = {});
  ~LottieAnimation();

  int width() const { return width_; }
  int height() const { return height_; }
  // The frames the library draws: those the time line touches from the in
  // point's whole frame on, the last one the out point falls in (59.94 has
  // frame 59).
  std::size_t frameCount() const { return frames_; }
  double frameRate() const { return frameRate_; }
  // Seconds from the in point to the out point, as the animation gives
  // them: (out point - in point) / frame rate.
  double duration() const { return duration_; }
  // The frame the library draws `seconds` after the in point (the frame
  // the time falls in, counted from the in point's whole frame; within the
  // frames drawn).
  std::size_t frameAt(double seconds) const;

  // Frame `frame` (clamped to the last) drawn into `width` x `height`
  // pixels; nothing for sizes below 1 or when memory runs out.
  std::shared_ptr<Image> renderFrame(std::size_t frame, int width, int height) const;

 private:
  LottieAnimation() = default;
  static std::expected<std::shared_ptr<LottieAnimation>, std::string> parse(std::string_view json,
                                                                            const DecodeLimits& limits);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int width_ = 0;
  int height_ = 0;
  std::size_t frames_ = 0;
  double inPoint_ = 0;
  double frameRate_ = 0;
  double duration_ = 0;
};

}  // namespace qor::gfx
