#include "engine/gfx/lottie/animation.h"

#include <rlottie.h>
#include <rlottie_capi.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/gfx/codec/decode_budget.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/lottie/content_check.h"
#include "engine/gfx/lottie/image_assets.h"
#include "engine/gfx/lottie/layer_count.h"
#include "engine/gfx/lottie/repeated_members.h"
#include "engine/gfx/lottie/whole_sizes.h"
#include "engine/utils/heap_release.h"

namespace qor::gfx {

struct LottieAnimation::Impl {
  Lottie_Animation* animation = nullptr;
  // rlottie's animations are not safe to render from two threads at once.
  mutable std::mutex mutex;
  ~Impl() {
    if (animation) lottie_animation_destroy(animation);
  }
};

LottieAnimation::~LottieAnimation() = default;

namespace {

// Why the parsed animation is not drawn, if it is not: a size of no pixels
// or beyond the decode budget (every frame is drawn whole at that size), no
// frames (the library counts the frames from the in point to the out point
// without a sign, so an out point before the in point makes a count near
// 2^64), more frames than an animated image may have, or a frame rate that
// is no positive number.
std::optional<std::string> refusedHeader(Lottie_Animation* a, const DecodeLimits& limits) {
  std::size_t w = 0, h = 0;
  lottie_animation_get_size(a, &w, &h);
  if (w == 0 || h == 0) return "Lottie animation has no size.";
  const std::uint64_t pixels = std::max(w, h) > (1u << 20) ? UINT64_MAX : pixelCount(std::int64_t(w), std::int64_t(h));
  if (std::max(w, h) > (1u << 20) || pixels > limits.maxPixels || saturatedBytes(pixels, 4) > limits.maxBytes) {
    return "Lottie animation of " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels is beyond the decode budget (the settings imageDecoding/maxPixels and imageDecoding/maxMemoryMiB).";
  }
  const std::size_t frames = lottie_animation_get_totalframe(a);
  if (frames == 0 || frames > std::size_t(INT32_MAX)) return "Lottie animation has no frames between its in and out points.";
  if (frames > limits.maxFrames) {
    return "Lottie animation has more than " + std::to_string(limits.maxFrames) +
           " frames (the setting imageDecoding/maxFrames).";
  }
  const double rate = lottie_animation_get_framerate(a);
  if (!(rate > 0.0) || !std::isfinite(rate)) return "Lottie animation has no frame rate.";
  return std::nullopt;
}

}  // namespace

std::expected<std::shared_ptr<LottieAnimation>, std::string> LottieAnimation::make(std::string_view json,
                                                                                  const DecodeLimits& limits) {
  // The checks and the library's parse build trees of the whole text and
  // free them; a large animation's free memory goes back to the system.
  const utils::HeapGrowthMark mark;
  auto made = parse(json, limits);
  mark.releaseFreeHeapIfGrown();
  return made;
}

std::expected<std::shared_ptr<LottieAnimation>, std::string> LottieAnimation::parse(std::string_view json,
                                                                                   const DecodeLimits& limits) {
  // rlottie would share parsed models between animations of equal keys;
  // every animation here parses its own data.
  static std::once_flag noCache;
  std::call_once(noCache, [] { rlottie::configureModelCacheSize(0); });
  if (json.empty()) return std::unexpected("Failed to parse Lottie animation.");
  // Counted from the text, before anything of it is built.
  if (countLottieLayers(json, limits.maxLottieLayers) > limits.maxLottieLayers) {
    return std::unexpected("Lottie animation has more than " + std::to_string(limits.maxLottieLayers) +
                           " layers (the setting imageDecoding/maxLottieLayers).");
  }
  // The checks and the library read the same members once each is given once.
  const std::optional<std::string> single = withLastOfRepeatedMembers(json);
  if (single) json = *single;
  // Sizes written as decimals, which the library would refuse.
  const std::optional<std::string> whole = withWholeSizes(json);
  if (whole) json = *whole;
  if (auto refused = refusedLottieContent(json, limits)) return std::unexpected(std::move(*refused));
  const std::optional<std::string> text = withEmbeddedImagesOnly(json, limits);
  if (!text) return std::unexpected("Failed to parse Lottie animation.");
  Lottie_Animation* a = lottie_animation_from_data(text->c_str(), "", "");
  if (!a) return std::unexpected("Failed to parse Lottie animation.");
  std::shared_ptr<LottieAnimation> out(new LottieAnimation());
  out->impl_ = std::make_unique<Impl>();
  out->impl_->animation = a;
  if (auto refused = refusedHeader(a, limits)) return std::unexpected(std::move(*refused));
  std::size_t w = 0, h = 0;
  lottie_animation_get_size(a, &w, &h);
  out->width_ = int(w);
  out->height_ = int(h);
  out->frames_ = lottie_animation_get_totalframe(a);
  out->frameRate_ = lottie_animation_get_framerate(a);
  return out;
}

std::shared_ptr<Image> LottieAnimation::renderFrame(std::size_t frame, int width, int height) const {
  if (width < 1 || height < 1 || width > 16384 || height > 16384) return nullptr;
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(width, height));
  if (!bitmap) return nullptr;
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
