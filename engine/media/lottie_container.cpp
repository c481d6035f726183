#include "engine/media/lottie_container.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "engine/gfx/lottie_animation.h"
#include "engine/resources/raster_image.h"

namespace qor::compute {

namespace {

std::expected<std::shared_ptr<gfx::LottieAnimation>, std::string> animationOf(const types::Data& data,
                                                                              const gfx::DecodeLimits& limits) {
  if (!data.bytes || data.size == 0) return std::unexpected(std::string("the file is empty"));
  return gfx::LottieAnimation::make(std::string_view(reinterpret_cast<const char*>(data.bytes.get()), data.size),
                                    limits);
}

}  // namespace

Result<std::shared_ptr<IAVContainer>> LottieContainer::load(const types::Data& data, const gfx::DecodeLimits& limits) {
  auto made = animationOf(data, limits);
  if (!made) return Error(ErrorId::UTILS_LOTTIE_LOAD_FAILED, {{"reason", made.error()}});
  return std::shared_ptr<IAVContainer>(std::make_shared<LottieContainer>(data, std::move(*made)));
}

LottieContainer::LottieContainer(const types::Data& data, const gfx::DecodeLimits& limits)
    : LottieContainer(data, animationOf(data, limits).value_or(nullptr)) {}

LottieContainer::LottieContainer(const types::Data& data, std::shared_ptr<gfx::LottieAnimation> animation)
    : data_(data), animation_(std::move(animation)) {
  if (!animation_) return;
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
