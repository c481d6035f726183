#include "engine/gfx/lottie/animation.h"

#include <rlottie.h>
#include <rlottie_capi.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/gfx/codec/decode_budget.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/lottie/animation_header.h"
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

// The size and time of an animation: its own members where it gives them
// (animation_header.h), else the library's reading of them.
struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;
  double inPoint = 0;
  double outPoint = 0;
  double frameRate = 0;
};

// A side, its integer part (the sizes are whole already where they fit 32
// bits: whole_sizes.h); beyond 64 bits, the most of its sign.
std::int64_t sideOf(std::optional<double> given, std::size_t library) {
  // The library reads a side as a signed int and hands it out unsigned.
  if (!given) return std::int64_t(std::int32_t(std::uint32_t(library)));
  const double whole = std::trunc(*given);
  if (!(whole > -9.0e18)) return INT64_MIN;
  if (!(whole < 9.0e18)) return INT64_MAX;
  return std::int64_t(whole);
}

Header headerOf(Lottie_Animation* a, std::string_view json) {
  const LottieHeader given = readLottieHeader(json);
  std::size_t w = 0, h = 0;
  lottie_animation_get_size(a, &w, &h);
  Header header{sideOf(given.width, w), sideOf(given.height, h)};
  header.frameRate = given.frameRate.value_or(lottie_animation_get_framerate(a));
  header.inPoint = given.inPoint.value_or(0.0);
  header.outPoint = given.outPoint.value_or(header.inPoint + double(lottie_animation_get_totalframe(a)));
  return header;
}

// Why the parsed animation is not drawn, if it is not: a size of no pixels
// (a side of 0 or below) or beyond the decode budget (every frame is drawn
// whole at that size), no time from the in point to the out point, more
// frames than an animated image may have, or a frame rate that is no
// positive number.
std::optional<std::string> refusedHeader(const Header& header, const DecodeLimits& limits) {
  const std::int64_t w = header.width, h = header.height;
  if (w <= 0 || h <= 0) {
    return "Lottie animation has no size (" + std::to_string(w) + " x " + std::to_string(h) + " pixels).";
  }
  const std::uint64_t pixels = std::max(w, h) > (1 << 20) ? UINT64_MAX : pixelCount(w, h);
  if (std::max(w, h) > (1 << 20) || pixels > limits.maxPixels || saturatedBytes(pixels, 4) > limits.maxBytes) {
    return "Lottie animation of " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels is beyond the decode budget (the settings imageDecoding/maxPixels and imageDecoding/maxMemoryMiB).";
  }
  const double span = header.outPoint - header.inPoint;
  // A span beyond 32 bits of frames is no count of frames either.
  if (!(span > 0.0) || !(span <= double(INT32_MAX))) {
    return "Lottie animation has no frames between its in and out points.";
  }
  if (std::ceil(span) > double(limits.maxFrames)) {
    return "Lottie animation has more than " + std::to_string(limits.maxFrames) +
           " frames (the setting imageDecoding/maxFrames).";
  }
  // The library keeps the rate as a float.
  const double rate = header.frameRate;
  if (!(rate > 0.0) || !(rate <= double(FLT_MAX))) return "Lottie animation has no frame rate.";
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
  const Header header = headerOf(a, *text);
  if (auto refused = refusedHeader(header, limits)) return std::unexpected(std::move(*refused));
  out->width_ = int(header.width);
  out->height_ = int(header.height);
  // The frames the time line touches, each as the library counts them.
  out->frames_ = std::size_t(std::ceil(header.outPoint) - std::trunc(header.inPoint));
  out->inPoint_ = header.inPoint;
  out->frameRate_ = header.frameRate;
  out->duration_ = (header.outPoint - header.inPoint) / header.frameRate;
  return out;
}

std::size_t LottieAnimation::frameAt(double seconds) const {
  // The library counts its frames from its in point read as a whole frame.
  const double index = std::floor(inPoint_ + seconds * frameRate_) - std::trunc(inPoint_);
  if (!(index > 0.0)) return 0;
  return frames_ > 0 ? std::size_t(std::min(index, double(frames_ - 1))) : 0;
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
