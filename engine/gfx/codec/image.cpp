/*
 * Makes images that either hold their pixels from the start or keep encoded bytes and decode them
 * on demand. bitmap() is the gate to the pixels: reading, error queries and mipmap building go
 * through it, and a once flag lets one thread decode while others wait. A lazy image's size is
 * settled when it is made, so decoding must deliver exactly that size or fail.
 */
#include "engine/gfx/codec/image.h"

#include <algorithm>
#include <atomic>

#include "engine/gfx/scale/mipmaps.h"

namespace qor::gfx {

namespace {
std::uint32_t nextImageId() {
  static std::atomic<std::uint32_t> next{1};
  return next++;
}
}  // namespace

Image::Image() : id_(nextImageId()) {}

std::shared_ptr<Image> Image::makeRasterCopy(const Pixmap& pixmap) {
  if (!pixmap.addr() || !pixmap.info().isValid() || pixmap.info().isEmpty()) return nullptr;
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(pixmap.width(), pixmap.height()));
  if (!bitmap || !pixmap.readPixels(bitmap->pixmap())) return nullptr;
  return makeFromBitmap(std::move(*bitmap));
}

std::shared_ptr<Image> Image::makeFromBitmap(Bitmap bitmap) {
  if (bitmap.empty()) return nullptr;
  const ImageInfo n32 = ImageInfo::makeN32Premul(bitmap.width(), bitmap.height());
  if (bitmap.info() != n32) {
    auto converted = Bitmap::allocate(n32);
    if (!converted || !bitmap.pixmap().readPixels(converted->pixmap())) return nullptr;
    bitmap = std::move(*converted);
  }
  std::shared_ptr<Image> image(new Image());
  image->info_ = n32;
  image->encodedWidth_ = n32.width;
  image->encodedHeight_ = n32.height;
  image->pixels_ = std::move(bitmap);
  // Spends the flag, since there is nothing to decode: otherwise the first bitmap() call would run
  // the decoder on the empty `encoded_`.
  std::call_once(image->decodeOnce_, [] {});
  image->decoded_ = true;
  image->decodeEnded_ = true;
  return image;
}

std::expected<std::shared_ptr<Image>, std::string> Image::makeFromEncoded(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, const DecodeLimits& limits) {
  if (!bytes) return std::unexpected("The image data is empty.");
  // Taken before `bytes` is moved from, as the pointer is null afterwards; the vector's data stays
  // where it is.
  const std::span<const std::uint8_t> view(*bytes);
  return makeFromEncoded(std::shared_ptr<const void>(std::move(bytes)), view, limits);
}

std::expected<std::shared_ptr<Image>, std::string> Image::makeFromEncoded(std::shared_ptr<const void> owner,
                                                                          std::span<const std::uint8_t> bytes,
                                                                          const DecodeLimits& limits) {
  if (!owner || bytes.empty()) return std::unexpected("The image data is empty.");
  auto plan = planDecode(bytes, limits);
  if (!plan) return std::unexpected(plan.error());
  ScaledSize size{plan->width, plan->height};
  ScaledSize stored = size;
  const bool bySteps = plan->format == EncodedFormat::JPEG || plan->format == EncodedFormat::PNG;
  if (limits.maxSide > 0) {
    // The plan may already carry a reduced size, so the full one comes from the header. If the
    // plan for a 4000 x 3000 JPEG at maxSide 900 is 1000 x 750, that size stands with
    // keepJpegScale; without it the image declares the fitted size, and bitmap() resamples to it.
    auto header = readEncodedInfo(bytes);
    if (!header) return std::unexpected(header.error());
    stored = ScaledSize{header->width, header->height};
    // A decoder that reduces by steps (JPEG, PNG) gives at least this size.
    if (!(limits.keepJpegScale && bySteps)) size = fitWithin(header->width, header->height, limits.maxSide);
  }
  std::shared_ptr<Image> image(new Image());
  image->info_ = ImageInfo::makeN32Premul(size.width, size.height);
  image->encodedWidth_ = stored.width;
  image->encodedHeight_ = stored.height;
  image->owner_ = std::move(owner);
  image->encoded_ = bytes;
  image->limits_ = limits;
  image->format_ = plan->format;
  image->work_ = plan->workPixels;
  image->opaque_ = plan->opaque;
  return image;
}

std::shared_ptr<Image> Image::makeReduced(int maxSide, bool halved) const {
  if (!owner_ || maxSide < 1 || maxSide >= std::max(width(), height())) return nullptr;
  DecodeLimits limits = limits_;
  limits.maxSide = maxSide;
  limits.keepJpegScale = true;
  limits.halveJpegScale = halved;
  auto reduced = makeFromEncoded(owner_, encoded_, limits);
  // A decoder's steps may be too coarse to shrink the picture, so the size is checked again. Both
  // sides must have become smaller, which an image one pixel high cannot manage.
  if (!reduced || (*reduced)->width() >= width() || (*reduced)->height() >= height()) return nullptr;
  return std::move(*reduced);
}

// A failed decode spends the flag too: it is not tried again, and later calls return null with
// `error_` kept.
const Bitmap* Image::bitmap() const {
  std::call_once(decodeOnce_, [this] {
    auto decoded = decodeImage(encoded_, limits_);
    if (!decoded) {
      error_ = decoded.error();
    } else if (decoded->width() == info_.width && decoded->height() == info_.height) {
      // Pixels go in before the flag is set, because byteSize() reads `pixels_` on the strength of
      // `decoded_` alone.
      pixels_ = std::move(*decoded);
      decoded_ = true;
    } else if (limits_.maxSide <= 0) {
      error_ = "The decoded image does not have the size its header declares.";
    } else if (auto scaled = scalePixels(decoded->pixmap(), info_.width, info_.height, limits_.downscale)) {
      pixels_ = std::move(*scaled);
      decoded_ = true;
    } else {
      error_ = "Out of memory for the reduced image's pixels.";
    }
    decodeEnded_ = true;
  });
  return pixels_.empty() ? nullptr : &pixels_;
}

bool Image::isDecoded() const { return decoded_; }

std::string Image::decodeError() const {
  bitmap();
  return error_;
}

bool Image::readPixels(const Pixmap& dst, int srcX, int srcY) const {
  const Bitmap* b = bitmap();
  return b && b->pixmap().readPixels(dst, srcX, srcY);
}

std::size_t Image::byteSize() const { return isDecoded() ? pixels_.byteSize() : 0; }

const Mipmaps* Image::mipmaps() const {
  std::call_once(mipmapsOnce_, [this] {
    if (mipmaps_) return;
    // Nested inside another once call, which works because the two flags differ and bitmap() never
    // asks for mipmaps.
    if (const Bitmap* pixels = bitmap()) mipmaps_ = Mipmaps::build(pixels->pixmap());
  });
  return mipmaps_ && mipmaps_->count() > 0 ? mipmaps_.get() : nullptr;
}

bool Image::attachMipmaps(std::shared_ptr<const Mipmaps> mipmaps) {
  const int expected = Mipmaps::levelCount(width(), height());
  if (!mipmaps || mipmaps->count() != expected) return false;
  if (expected > 0) {
    const Bitmap& first = mipmaps->level(0);
    // Level 0 is half the image, rounded down but at least 1: a 5 x 1 image needs 2 x 1.
    if (first.width() != std::max(1, width() / 2) || first.height() != std::max(1, height() / 2)) return false;
  }
  // Lets go of a chain held before, so a pointer that mipmaps() returned earlier must not be used
  // after this.
  mipmaps_ = std::move(mipmaps);
  return true;
}

}  // namespace qor::gfx
