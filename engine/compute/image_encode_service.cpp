#include "engine/compute/image_encode_service.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/gfx/image_encoder.h"
#include "engine/gfx/pixmap.h"
#include "engine/utils/abort.h"

namespace qor::encode {

namespace {

// The encoded file copied into a buffer of its own; `oom` when that buffer
// cannot be had.
QORResult<types::Data> toData(QORResult<gfx::EncodedBytes> encoded, ErrorId oom) {
  if (!encoded) return std::move(encoded).error();
  const gfx::EncodedBytes& bytes = *encoded;
  if (bytes.size() > UINT32_MAX) return makeError(oom);
  std::unique_ptr<std::byte[]> copy(new (std::nothrow) std::byte[bytes.size()]);
  if (!copy) return makeError(oom);
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  return types::Data(std::move(copy), std::uint32_t(bytes.size()));
}

// Quality values are computed in single precision and truncated.
int percent(float fraction) { return int(std::trunc(fraction * 100.0f)); }

}  // namespace

QORResult<types::Data> ImageEncodeService::encode(const types::Data& pixels, const gfx::ImageInfo& info,
                                                  const ImageEncodeOptions& options) const {
  if (options.mimeType == types::MimeType::OctetStream) return pixels;
  const std::uint32_t rowBytes =
      std::uint32_t(options.width) * std::uint32_t(options.strideFactor) * std::uint32_t(info.bytesPerPixel());
  // Rows that would reach past the buffer are refused rather than read.
  if (!info.isEmpty() && (!pixels.bytes || rowBytes < info.minRowBytes() ||
                          info.computeByteSize(rowBytes) > pixels.size)) {
    return makeError(ErrorId::ENCODE_PIXEL_BUFFER_UNEXPECTED_SIZE);
  }
  return encodePixmap(gfx::Pixmap(info, pixels.bytes.get(), rowBytes), options);
}

QORResult<types::Data> encodePixmap(const gfx::Pixmap& pixmap, const ImageEncodeOptions& options) {
  switch (options.mimeType) {
    case types::MimeType::ImageJpeg:
      return toData(gfx::encodeJpeg(pixmap, percent(options.jpegQuality)), ErrorId::ENCODE_IMAGE_JPEG_OOM);
    case types::MimeType::ImagePng: {
      const int q = int(std::trunc(float(9 - options.pngCompressionLevel) / 9.0f * 100.0f));
      return toData(gfx::encodePng(pixmap, (900 - 9 * q) / 100), ErrorId::ENCODE_IMAGE_PNG_OOM);
    }
    case types::MimeType::ImageWebp:
      return toData(gfx::encodeWebp(pixmap, percent(options.webpQuality)), ErrorId::ENCODE_IMAGE_WEBP_OOM);
    case types::MimeType::ImageTga:
      return toData(gfx::encodeTga(pixmap, pixmap.width(), pixmap.height()), ErrorId::ENCODE_IMAGE_TGA_OOM);
    case types::MimeType::OctetStream:
      utils::abortWithMessage("encode(Data) should be called instead to avoid copying the pixel data.");
    default:
      return makeError(ErrorId::ENCODE_IMAGE_UNKNOWN_MIME, {{"mimeType", types::mimeTypeToString(options.mimeType)}});
  }
}

}  // namespace qor::encode
