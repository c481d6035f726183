/*
 * Turns Lottie JSON into an object that draws single frames as images through rlottie's C
 * interface. The factory filters the JSON, has rlottie parse it, then copies size, frame count and
 * rate into members, so rendering can check its arguments without touching rlottie. Rendering
 * draws into a fresh bitmap per call, so calls on one animation share just the handle and its
 * mutex.
 */
#include "engine/gfx/lottie_animation.h"

#include <rlottie.h>
#include <rlottie_capi.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/gfx/image.h"
#include "engine/gfx/lottie_image_assets.h"

namespace qor::gfx {

struct LottieAnimation::Impl {
  Lottie_Animation* animation = nullptr;
  // rlottie's animations are not safe to render from two threads at once.
  mutable std::mutex mutex;
  ~Impl() {
    if (animation) lottie_animation_destroy(animation);
  }
};

// Defined here because destroying impl_ needs the complete Impl type.
LottieAnimation::~LottieAnimation() = default;

std::expected<std::shared_ptr<LottieAnimation>, std::string> LottieAnimation::make(std::string_view json,
                                                                                  const DecodeLimits& limits) {
  // rlottie would share parsed models between animations of equal keys;
  // every animation here parses its own data.
  static std::once_flag noCache;
  // The setting is process-wide, and call_once makes concurrent first callers wait until it is in
  // place before they parse.
  std::call_once(noCache, [] { rlottie::configureModelCacheSize(0); });
  if (json.empty()) return std::unexpected("Failed to parse Lottie animation.");
  const std::optional<std::string> text = withEmbeddedImagesOnly(json, limits);
  if (!text) return std::unexpected("Failed to parse Lottie animation.");
  Lottie_Animation* a = lottie_animation_from_data(text->c_str(), "", "");
  if (!a) return std::unexpected("Failed to parse Lottie animation.");
  std::shared_ptr<LottieAnimation> out(new LottieAnimation());
  out->impl_ = std::make_unique<Impl>();
  out->impl_->animation = a;
  std::size_t w = 0, h = 0;
  lottie_animation_get_size(a, &w, &h);
  // Clamped before narrowing to int: a width of 3000000 is stored as 1048576.
  out->width_ = int(std::min<std::size_t>(w, 1u << 20));
  out->height_ = int(std::min<std::size_t>(h, 1u << 20));
  out->frames_ = lottie_animation_get_totalframe(a);
  out->frameRate_ = lottie_animation_get_framerate(a);
  return out;
}

std::shared_ptr<Image> LottieAnimation::renderFrame(std::size_t frame, int width, int height) const {
  if (width < 1 || height < 1 || width > 16384 || height > 16384) return nullptr;
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(width, height));
  if (!bitmap) return nullptr;
  // With 10 frames, a request for 12 draws frame 9. The guard keeps frames_ - 1 from wrapping
  // around at zero.
  if (frames_ > 0) frame = std::min(frame, frames_ - 1);
  {
    std::lock_guard lock(impl_->mutex);
    // rlottie writes premultiplied ARGB words, the layer's own format.
    lottie_animation_render(impl_->animation, frame, reinterpret_cast<uint32_t*>(bitmap->data()), std::size_t(width),
                            std::size_t(height), bitmap->rowBytes());
  }
  return Image::makeFromBitmap(std::move(*bitmap));
}

}  // namespace qor::gfx
