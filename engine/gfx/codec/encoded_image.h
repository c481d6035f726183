// Images over encoded files: the source that decodes a file's bytes with
// the codec's decoders and budget, the lazy images made over it, and the
// images of the same file decoded reduced.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/scale/pixel_region.h"
#include "engine/gfx/scale/resampling.h"

namespace qor::gfx {

// The bytes of a file with the budget they decode within. The source keeps
// `owner` (what keeps the bytes alive) as long as it lives.
class EncodedImage final : public ImageSource {
 public:
  EncodedImage(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
               EncodedFormat format)
      : owner_(std::move(owner)), bytes_(bytes), limits_(limits), format_(format) {}
  // A JPEG's source that decodes `region` of the pixels of `whole`'s size
  // that the source above gives.
  EncodedImage(const EncodedImage& of, ScaledSize whole, const PixelRegion& region)
      : owner_(of.owner_), bytes_(of.bytes_), limits_(of.limits_), format_(of.format_), whole_(whole),
        region_(region) {}

  // Decodes the file (decodeImage) and resamples what a reducing decoder
  // gives to `info`'s size with DecodeLimits::downscale; without a
  // DecodeLimits::maxSide the file must decode at that size itself.
  std::expected<Bitmap, std::string> decode(const ImageInfo& info) const override;

  const std::shared_ptr<const void>& owner() const { return owner_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  const DecodeLimits& limits() const { return limits_; }
  EncodedFormat format() const { return format_; }

 private:
  std::shared_ptr<const void> owner_;
  std::span<const std::uint8_t> bytes_;
  DecodeLimits limits_;
  EncodedFormat format_;
  ScaledSize whole_{0, 0};
  std::optional<PixelRegion> region_;
};

// Reads the header now and decodes on first use, once. The image keeps
// `bytes` alive as long as it lives, so the owner of the bytes may drop
// them at any time. With `limits.maxSide` above 0 an image larger than it
// has the size that fits it (fitWithin) and decodes reduced: formats that
// can decode straight into a smaller size do (decodeImage), and what they
// give is resampled with `limits.downscale` to that size exactly. An error
// for data that is not a known, sound image header or whose decoding
// exceeds the budget of `limits` (planDecode).
std::expected<std::shared_ptr<Image>, std::string> makeImageFromEncoded(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, const DecodeLimits& limits = {});
// The same over `bytes` that `owner` keeps alive; the image shares `owner`,
// so the bytes are wrapped, not copied.
std::expected<std::shared_ptr<Image>, std::string> makeImageFromEncoded(
    std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// The encoded file a lazy image decodes from; null for an image made from
// pixels or over a source of another kind.
const EncodedImage* encodedSource(const Image& image);
// The format of a lazy image's file; Unknown for an image made from pixels.
EncodedFormat encodedFormat(const Image& image);

// A lazy image over the same bytes and budget as `image` that decodes
// reduced to `maxSide` (a JPEG at the DCT scale that gives it and a PNG at
// the box of the same step, DecodeLimits::keepJpegScale, a WebP to the size
// that fits it; with `halved`, to that scale's first mipmap level,
// DecodeLimits::halveJpegScale, a WebP to the size that fits half of it); nothing
// for an image not made from a file, or when `maxSide` would not make it
// smaller.
std::shared_ptr<Image> makeReducedImage(const Image& image, int maxSide, bool halved = false);

// A lazy image of `region` of `image`'s pixels (within them) that decodes
// only what the region reaches over (decodeJpeg's region), with the pixels
// of `image`'s decode there, and whose shown extent is `image`'s counted
// from the region's first pixel (EncodedImageFacts::regionLeft): a drawing
// that shows only a part of a picture decodes that part. Nothing for an
// image that is not a JPEG's lazy image, or for a region that is not within
// its pixels.
std::shared_ptr<Image> makeRegionImage(const Image& image, const PixelRegion& region);

}  // namespace qor::gfx
