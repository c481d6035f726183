#include "engine/media/lottie_container.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/gfx/lottie_animation.h"
#include "engine/resources/raster_image.h"

namespace qor::compute {

LottieContainer::LottieContainer(const types::Data& data, const gfx::DecodeLimits& limits) : data_(data) {
  if (!data.bytes || data.size == 0) return;
  auto made =
      gfx::LottieAnimation::make(std::string_view(reinterpret_cast<const char*>(data.bytes.get()), data.size), limits);
  if (!made) return;
  animation_ = std::move(*made);
  width_ = animation_->width();
  height_ = animation_->height();
  duration_ = animation_->duration();
}

const std::string& LottieContainer::getVideoCodec() const {
  static const std::string codec = "lottie";
  return codec;
}

std::int32_t LottieContainer::getVideoFrameCount() const {
  // Counted at 60 frames a second; a long animation (a low frame rate
  // stretches a few frames over a long time) counts at most INT32_MAX.
  if (duration_ <= 0.0) return 1;
  return std::int32_t(std::min(duration_ * 60.0, double(INT32_MAX)));
}

std::shared_ptr<gfx::Image> LottieContainer::getFrameSkImage(double time) const {
  if (!animation_ || width_ <= 0 || height_ <= 0 || !std::isfinite(time)) return nullptr;
  double t = time;
  if (duration_ > 0.0) {
    t = std::fmod(time, duration_);
    if (t < 0.0) t += duration_;
  }
  const double frame = std::floor(t * animation_->frameRate());
  return animation_->renderFrame(frame > 0.0 ? std::size_t(frame) : 0, width_, height_);
}

std::shared_ptr<IImage> LottieContainer::getFrameImage(double time) const {
  if (!animation_) return nullptr;
  return std::make_shared<RasterImage>(getFrameSkImage(time));
}

}  // namespace qor::compute
