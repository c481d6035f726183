/*
 * Turns pixels into the bytes of an image file, or hands them over raw. Both encode overloads deal
 * with raw output first and send the other formats to encodePixmap, which picks the encoder and
 * passes its result through toData. The buffer overload shares its input for raw output, while the
 * pixmap overload converts into a new buffer. Failures come back as error results, except that raw
 * output asked of encodePixmap itself aborts.
 */
#include "engine/compute/image_encode_service.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/utils/abort.h"

namespace qor::encode {

namespace {

// The encoder's bytes handed over as they are, without a copy.
QORResult<types::Data> toData(QORResult<gfx::EncodedBytes>&& encoded) {
  if (!encoded.hasValue()) return std::move(encoded).error();
  auto bytes = std::move(encoded).value();
  // The size field has 32 bits; without this check the cast below would cut off the length of a
  // larger file.
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return makeError(ErrorId::ENCODE_RESULT_BUFFER_FAILED);
  try {
    auto owner = std::make_shared<gfx::EncodedBytes>(std::move(bytes));
    types::Data data;
    data.size = std::uint32_t(owner->size());
    // This pointer shares ownership with `owner` but points at its bytes, so the encoded buffer
    // lives as long as some copy of it does.
    data.bytes = std::shared_ptr<std::byte[]>(owner, reinterpret_cast<std::byte*>(owner->data()));
    return data;
  } catch (const std::bad_alloc&) {
    return makeError(ErrorId::ENCODE_RESULT_BUFFER_FAILED);
  }
}

// A quality in 0..1 as the encoders' percentage, truncated.
int percentage(float quality) {
  // Clamping leaves NaN as it is, and converting that to int is undefined. For finite input, 0.555
  // gives 55 and 1.7 gives 100.
  if (!std::isfinite(quality)) return 100;
  return int(std::clamp(quality, 0.0f, 1.0f) * 100.0f);
}

}  // namespace

QORResult<types::Data> ImageEncodeService::encode(const types::Data& pixels, const gfx::ImageInfo& info,
                                                  const ImageEncodeOptions& options) const {
  // Returns before the size check, so `info` has no say in raw output.
  if (options.mimeType == types::MimeType::OctetStream) return pixels;
  // The stride comes from the options but the image size from `info`, so the two can disagree.
  // With 4 bytes per pixel, an options width of 50 and factor 1 give 200 bytes, too few for a
  // 100-pixel row of 400.
  const std::uint32_t rowBytes =
      std::uint32_t(options.width) * std::uint32_t(options.strideFactor) * std::uint32_t(info.bytesPerPixel());
  // Rows that would reach past the buffer are refused rather than read.
  if (!info.isEmpty() && (!pixels.bytes || rowBytes < info.minRowBytes() ||
                          info.computeByteSize(rowBytes) > pixels.size)) {
    return makeError(ErrorId::ENCODE_PIXEL_BUFFER_UNEXPECTED_SIZE);
  }
  return encodePixmap(gfx::Pixmap(info, pixels.bytes.get(), rowBytes), options);
}

QORResult<types::Data> ImageEncodeService::encode(const gfx::Pixmap& pixels, const ImageEncodeOptions& options) const {
  if (options.mimeType == types::MimeType::OctetStream) return rawRgbaPixels(pixels);
  return encodePixmap(pixels, options);
}

QORResult<types::Data> encodePixmap(const gfx::Pixmap& pixmap, const ImageEncodeOptions& options) {
  const std::span<const std::uint8_t> profile = options.colorProfile;
  switch (options.mimeType) {
    case types::MimeType::ImagePng:
      return toData(gfx::encodePng(pixmap, std::clamp(options.pngCompressionLevel, 0, 9), profile));
    case types::MimeType::ImageJpeg:
      return toData(gfx::encodeJpeg(pixmap, percentage(options.jpegQuality), profile));
    case types::MimeType::ImageWebp:
      return toData(gfx::encodeWebp(pixmap, percentage(options.webpQuality), profile));
    case types::MimeType::ImageTga:
      // TGA gets neither the colour profile nor a quality setting.
      return toData(gfx::encodeTga(pixmap, pixmap.width(), pixmap.height()));
    case types::MimeType::OctetStream:
      utils::abortWithMessage("encode(Data) should be called instead to avoid copying the pixel data.");
    default:
      break;
  }
  return makeError(ErrorId::ENCODE_IMAGE_UNKNOWN_MIME, {{"mimeType", types::mimeTypeToString(options.mimeType)}});
}

QORResult<types::Data> rawRgbaPixels(const gfx::Pixmap& pixels) {
  const gfx::ImageInfo info =
      gfx::ImageInfo::make(pixels.width(), pixels.height(), gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul);
  // A size of SIZE_MAX is treated as an overflow. An image of 40000 x 30000 needs 4800000000
  // bytes, beyond the 32-bit size field, and is refused before allocating.
  const std::size_t size = info.computeByteSize(info.minRowBytes());
  // An empty image still gets one byte, so a null pointer can only mean failure; the reported size
  // stays 0.
  std::unique_ptr<std::byte[]> bytes(size == SIZE_MAX || size > std::numeric_limits<std::uint32_t>::max()
                                         ? nullptr
                                         : new (std::nothrow) std::byte[size == 0 ? 1 : size]);
  if (!bytes) {
    return makeError(ErrorId::ENCODE_OUTPUT_SIZE_INSUFFICIENT_RESOURCES,
                     {{"width", std::int64_t(info.width)}, {"height", std::int64_t(info.height)}});
  }
  if (!pixels.readPixels(gfx::Pixmap(info, bytes.get(), info.minRowBytes()))) {
    return makeError(ErrorId::ENCODE_RESULT_BUFFER_FAILED);
  }
  return types::Data(std::move(bytes), std::uint32_t(size));
}

}  // namespace qor::encode
