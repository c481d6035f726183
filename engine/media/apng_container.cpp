#include "engine/media/apng_container.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "engine/gfx/bitmap.h"
#include "engine/gfx/image.h"
#include "engine/resources/raster_image.h"

namespace qor::compute {

namespace {

std::int32_t frameLengthMs(const media::APNGFrame& frame) {
  const std::uint32_t den = frame.delayDen == 0 ? 100 : frame.delayDen;
  const std::uint32_t num = std::uint32_t(frame.delayNum) * 1000u;
  return num < den ? 100 : std::int32_t(num / den);
}

void clearRect(std::uint8_t* canvas, std::uint32_t canvasWidth, const media::APNGFrame& f) {
  for (std::uint32_t y = f.yOffset; y < f.yOffset + f.height; ++y) {
    std::memset(canvas + (std::size_t(y) * canvasWidth + f.xOffset) * 4, 0, std::size_t(f.width) * 4);
  }
}

// Premultiplied source over destination, per channel.
inline std::uint8_t over(std::uint8_t s, std::uint8_t d, std::uint8_t sa) {
  return std::uint8_t(s + (d * (255 - sa) + 127) / 255);
}

}  // namespace

Result<std::shared_ptr<APNGContainer>> APNGContainer::make(media::APNGImage image, const gfx::DecodeLimits& limits) {
  const std::uint64_t canvas = std::uint64_t(image.canvasWidth) * image.canvasHeight;
  if (canvas > limits.maxPixels || canvas > limits.maxBytes / 8 || image.canvasWidth > 0x7FFFFFFFu ||
      image.canvasHeight > 0x7FFFFFFFu) {
    return Error(ErrorId::UTILS_APNG_INVALID_IHDR);
  }
  std::int64_t totalMs = 0;
  for (const media::APNGFrame& frame : image.frames) totalMs += frameLengthMs(frame);
  if (totalMs > std::numeric_limits<std::int32_t>::max()) {
    return Error(ErrorId::UTILS_APNG_DURATION_TOO_LONG, {{"reason", std::string(media::kTimelineTooLong)}});
  }
  const std::uint64_t wanted = 4 * std::uint64_t(image.frames.size()) * canvas;
  const std::uint64_t budget = std::clamp<std::uint64_t>(wanted, std::uint64_t(100) << 20, std::uint64_t(512) << 20);
  return std::shared_ptr<APNGContainer>(new APNGContainer(std::move(image), limits, budget));
}

APNGContainer::APNGContainer(media::APNGImage image, const gfx::DecodeLimits& limits, std::uint64_t budget)
    : image_(std::move(image)), limits_(limits), cache_(budget) {
  for (const media::APNGFrame& frame : image_.frames) {
    const std::int32_t length = frameLengthMs(frame);
    timeline_.push_back({totalDurationMs_, totalDurationMs_ + length});
    totalDurationMs_ += length;
  }
}

const std::string& APNGContainer::getVideoCodec() const {
  static const std::string codec = "apng";
  return codec;
}

// Decodes the frame's PNG and draws it into its rectangle; false when it
// cannot be decoded (the frame is then left out).
bool APNGContainer::drawFrame(const media::APNGFrame& frame, std::size_t index, std::uint8_t* canvas) const {
  auto png = media::buildFramePng(image_, index);
  if (!png.hasValue()) return false;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(png.value()));
  auto decoded = gfx::Image::makeFromEncoded(bytes, limits_);
  if (!decoded) return false;
  const gfx::Bitmap* pixels = (*decoded)->bitmap();
  if (pixels == nullptr || std::uint32_t(pixels->width()) != frame.width ||
      std::uint32_t(pixels->height()) != frame.height) {
    return false;
  }
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    const std::uint8_t* src = pixels->data() + std::size_t(y) * pixels->rowBytes();
    std::uint8_t* dst = canvas + ((std::size_t(frame.yOffset) + y) * image_.canvasWidth + frame.xOffset) * 4;
    if (frame.blendOp == 0) {
      std::memcpy(dst, src, std::size_t(frame.width) * 4);
      continue;
    }
    for (std::uint32_t x = 0; x < frame.width; ++x, src += 4, dst += 4) {
      const std::uint8_t sa = src[3];
      if (sa == 255) std::memcpy(dst, src, 4);
      else if (sa != 0) for (int c = 0; c < 4; ++c) dst[c] = over(src[c], dst[c], sa);
    }
  }
  return true;
}

std::shared_ptr<gfx::Image> APNGContainer::composeFrame(std::size_t index) const {
  const auto& frames = image_.frames;
  if (index >= frames.size()) return nullptr;
  auto bitmap = gfx::Bitmap::allocate(
      gfx::ImageInfo::makeN32Premul(std::int32_t(image_.canvasWidth), std::int32_t(image_.canvasHeight)));
  if (!bitmap) return nullptr;
  std::uint8_t* canvas = bitmap->data();
  const std::size_t bytes = bitmap->byteSize();
  std::size_t start = 0;
  for (std::size_t k = index; k-- > 0;) {
    const auto cached = cache_.peek(k);
    if (!cached) continue;
    if (!cached->readPixels(bitmap->pixmap()) || frames[k].disposeOp == 2) {
      std::memset(canvas, 0, bytes);
    } else {
      if (frames[k].disposeOp == 1) clearRect(canvas, image_.canvasWidth, frames[k]);
      start = k + 1;
    }
    break;
  }
  std::vector<std::uint8_t> saved;
  for (std::size_t d = start; d <= index; ++d) {
    const media::APNGFrame& frame = frames[d];
    if (frame.disposeOp == 2) saved.assign(canvas, canvas + bytes);
    drawFrame(frame, d, canvas);
    if (d == index) break;
    if (frame.disposeOp == 2 && saved.size() == bytes) std::memcpy(canvas, saved.data(), bytes);
    if (frame.disposeOp == 1) clearRect(canvas, image_.canvasWidth, frame);
  }
  return gfx::Image::makeFromBitmap(std::move(*bitmap));
}

std::shared_ptr<gfx::Image> APNGContainer::getFrameSkImage(double time) const {
  if (image_.frames.empty()) return nullptr;
  std::size_t index = 0;
  if (image_.frames.size() > 1 && totalDurationMs_ >= 1) {
    index = media::frameAtTime(timeline_, time, image_.frames.size() - 1);
  }
  if (auto hit = cache_.find(index)) return hit;
  auto image = composeFrame(index);
  if (image) cache_.add(index, image);
  return image;
}

std::shared_ptr<IImage> APNGContainer::getFrameImage(double time) const {
  return std::make_shared<RasterImage>(getFrameSkImage(time));
}

}  // namespace qor::compute
