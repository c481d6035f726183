#include "engine/media/lottie_container.h"

#include <cmath>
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
  return duration_ <= 0.0 ? 1 : std::int32_t(duration_ * 60.0);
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
