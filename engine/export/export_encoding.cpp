#include "engine/export/export_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "engine/export/export_job.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/image_encoder.h"
#include "engine/gfx/image_info.h"
#include "engine/gfx/pixel_convert.h"
#include "engine/gfx/pixmap.h"
#include "engine/gfx/surface.h"

namespace qor::exports {

namespace {

// A quality in 0..1 as the encoders' percentage, truncated.
int percentage(float quality) {
  if (!std::isfinite(quality)) return 100;
  return int(std::clamp(quality, 0.0f, 1.0f) * 100.0f);
}

// The encoder's bytes handed over as they are, without a copy.
Result<types::Data> toData(QORResult<gfx::EncodedBytes>&& encoded) {
  if (!encoded.hasValue()) return encoded.error();
  auto bytes = std::move(encoded).value();
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return Error(ErrorId::ENCODE_RESULT_BUFFER_FAILED);
  try {
    auto owner = std::make_shared<gfx::EncodedBytes>(std::move(bytes));
    types::Data data;
    data.size = std::uint32_t(owner->size());
    data.bytes = std::shared_ptr<std::byte[]>(owner, reinterpret_cast<std::byte*>(owner->data()));
    return data;
  } catch (const std::bad_alloc&) {
    return Error(ErrorId::ENCODE_RESULT_BUFFER_FAILED);
  }
}

// The pixels as unpremultiplied RGBA without row gaps, converted straight
// into the result's buffer.
Result<types::Data> rgbaPixels(const gfx::Pixmap& pixels) {
  const gfx::ImageInfo info =
      gfx::ImageInfo::make(pixels.width(), pixels.height(), gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul);
  const std::size_t size = info.computeByteSize(info.minRowBytes());
  std::unique_ptr<std::byte[]> bytes(size == SIZE_MAX || size > std::numeric_limits<std::uint32_t>::max()
                                         ? nullptr
                                         : new (std::nothrow) std::byte[size == 0 ? 1 : size]);
  if (!bytes) {
    return Error(ErrorId::ENCODE_OUTPUT_SIZE_INSUFFICIENT_RESOURCES,
                 {{"width", std::int64_t(info.width)}, {"height", std::int64_t(info.height)}});
  }
  if (!pixels.readPixels(gfx::Pixmap(info, bytes.get(), info.minRowBytes()))) {
    return Error(ErrorId::ENCODE_RESULT_BUFFER_FAILED);
  }
  return types::Data(std::move(bytes), std::uint32_t(size));
}

// Whether the pixels are premultiplied four-byte pixels with alpha last,
// without row gaps, small enough for one result buffer.
bool convertsInPlace(const gfx::Pixmap& pixels) {
  const gfx::ImageInfo& info = pixels.info();
  const bool layout = info.colorType == gfx::ColorType::BGRA8888 || info.colorType == gfx::ColorType::RGBA8888;
  return pixels.addr() != nullptr && info.width > 0 && info.height > 0 && layout &&
         info.alphaType == gfx::AlphaType::Premul && pixels.rowBytes() == info.minRowBytes() &&
         info.computeByteSize(pixels.rowBytes()) <= std::numeric_limits<std::uint32_t>::max();
}

}  // namespace

Result<types::Data> takeRawSurfacePixels(gfx::Surface& surface) {
  const gfx::Pixmap pixels = surface.peekPixels();
  if (!convertsInPlace(pixels)) return rgbaPixels(pixels);
  const bool bgra = pixels.info().colorType == gfx::ColorType::BGRA8888;
  auto* bytes = static_cast<std::uint8_t*>(pixels.writableAddr());
  for (int y = 0; y < pixels.height(); ++y) {
    std::uint8_t* row = bytes + std::size_t(y) * pixels.rowBytes();
    gfx::unpremultiplyRowToRGBA(row, row, pixels.width(), bgra);
  }
  const auto size = std::uint32_t(pixels.info().computeByteSize(pixels.rowBytes()));
  try {
    const std::shared_ptr<std::uint8_t[]> owner = surface.detachPixels().releaseShared();
    types::Data data;
    data.bytes = std::shared_ptr<std::byte[]>(owner, reinterpret_cast<std::byte*>(owner.get()));
    data.size = size;
    return data;
  } catch (const std::bad_alloc&) {
    return Error(ErrorId::ENCODE_RESULT_BUFFER_FAILED);
  }
}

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
      return rgbaPixels(pixels);
    default:
      break;
  }
  return Error(ErrorId::ENCODE_IMAGE_UNKNOWN_MIME, {{"mimeType", mimeText}});
}

}  // namespace qor::exports
