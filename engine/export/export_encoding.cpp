#include "engine/export/export_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "engine/export/export_options.h"
#include "engine/gfx/image_encoder.h"
#include "engine/gfx/pixmap.h"

namespace qor::exports {

namespace {

// A quality in 0..1 as the encoders' percentage, truncated.
int percentage(float quality) {
  if (!std::isfinite(quality)) return 100;
  return int(std::clamp(quality, 0.0f, 1.0f) * 100.0f);
}

Result<types::Data> toData(const QORResult<gfx::EncodedBytes>& encoded) {
  if (!encoded.hasValue()) return encoded.error();
  return copyToData(encoded.value().data(), encoded.value().size());
}

}  // namespace

Result<types::Data> copyToData(const void* bytes, std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) return Error(ErrorId::ENCODE_RESULT_BUFFER_FAILED);
  std::unique_ptr<std::byte[]> copy(new (std::nothrow) std::byte[size == 0 ? 1 : size]);
  if (!copy) return Error(ErrorId::ENCODE_RESULT_BUFFER_FAILED);
  if (size > 0) std::memcpy(copy.get(), bytes, size);
  return types::Data(std::move(copy), std::uint32_t(size));
}

Result<types::Data> encodeExportPixels(const gfx::Pixmap& pixels, types::MimeType mimeType,
                                       const std::string& mimeText, const ExportOptions& options,
                                       std::span<const std::uint8_t> colorProfile) {
  switch (mimeType) {
    case types::MimeType::ImagePng:
      return toData(gfx::encodePng(pixels, std::clamp(options.pngCompressionLevel, 0, 9), colorProfile));
    case types::MimeType::ImageJpeg:
      return toData(gfx::encodeJpeg(pixels, percentage(options.jpegQuality), colorProfile));
    case types::MimeType::ImageWebp:
      return toData(gfx::encodeWebp(pixels, percentage(options.webpQuality), colorProfile));
    case types::MimeType::ImageTga:
      return toData(gfx::encodeTga(pixels, pixels.width(), pixels.height()));
    case types::MimeType::OctetStream:
      return copyToData(pixels.addr(), pixels.rowBytes() * std::size_t(pixels.height()));
    default:
      break;
  }
  return Error(ErrorId::ENCODE_IMAGE_UNKNOWN_MIME, {{"mimeType", mimeText}});
}

}  // namespace qor::exports
