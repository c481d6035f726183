#include "engine/media/lottie_container.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <expected>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/gfx/scale/image.h"
#include "engine/gfx/lottie/animation.h"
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

// The kept frame and the one rendering on its own thread.
struct LottieContainer::Frames {
  std::mutex mutex;
  std::optional<std::size_t> keptFrame;
  std::shared_ptr<gfx::Image> kept;
  std::optional<std::size_t> renderingFrame;
  std::future<std::shared_ptr<gfx::Image>> rendering;
};

LottieContainer::LottieContainer(const types::Data& data, std::shared_ptr<gfx::LottieAnimation> animation)
    : data_(data), animation_(std::move(animation)), frames_(std::make_unique<Frames>()) {
  if (!animation_) return;
  width_ = animation_->width();
  height_ = animation_->height();
  duration_ = animation_->duration();
}

// The rendering that still runs ends before the animation goes.
LottieContainer::~LottieContainer() = default;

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

std::optional<std::size_t> LottieContainer::frameAt(double time) const {
  if (!animation_ || width_ <= 0 || height_ <= 0 || !std::isfinite(time)) return std::nullopt;
  double t = time;
  if (duration_ > 0.0) {
    t = std::fmod(time, duration_);
    if (t < 0.0) t += duration_;
  }
  return animation_->frameAt(t);
}

void LottieContainer::collectRendered() const {
  Frames& f = *frames_;
  if (!f.rendering.valid() || f.rendering.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  f.kept = f.rendering.get();
  f.keptFrame = f.kept ? f.renderingFrame : std::nullopt;
  f.renderingFrame.reset();
}

bool LottieContainer::isFrameReady(double time) const {
  const auto frame = frameAt(time);
  if (!frame) return true;
  std::lock_guard lock(frames_->mutex);
  collectRendered();
  Frames& f = *frames_;
  if (f.keptFrame == frame) return true;
  if (f.rendering.valid()) return false;
  try {
    // The mipmaps too: a frame is often drawn smaller than the animation.
    f.rendering = std::async(std::launch::async, [animation = animation_, index = *frame, w = width_, h = height_] {
      auto image = animation->renderFrame(index, w, h);
      if (image) (void)image->mipmaps();
      return image;
    });
  } catch (const std::system_error&) {
    // No thread to be had: the frame is rendered when it is asked for.
    return true;
  }
  f.renderingFrame = frame;
  return false;
}

std::shared_ptr<gfx::Image> LottieContainer::getFrameSkImage(double time) const {
  const auto frame = frameAt(time);
  if (!frame) return nullptr;
  std::lock_guard lock(frames_->mutex);
  Frames& f = *frames_;
  // The frame rendering on its own thread is waited for when it is this one.
  if (f.rendering.valid() && f.renderingFrame == frame) f.rendering.wait();
  collectRendered();
  if (f.keptFrame == frame) return f.kept;
  auto image = animation_->renderFrame(*frame, width_, height_);
  if (image) {
    f.keptFrame = frame;
    f.kept = image;
  }
  return image;
}

std::shared_ptr<IImage> LottieContainer::getFrameImage(double time) const {
  if (!animation_) return nullptr;
  return std::make_shared<RasterImage>(getFrameSkImage(time));
}

}  // namespace qor::compute
