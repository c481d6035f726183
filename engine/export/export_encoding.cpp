/*
 * Turns drawn pixels into the bytes of an export result, by the image encode service, by
 * converting a surface's own buffer, or by a plain copy. The surface path avoids a second buffer
 * of the image's size, but uses the surface up. Results carry a 32-bit size, so larger ones are
 * refused or left to the encoder.
 */
#include "engine/export/export_encoding.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "engine/compute/image_encode_service.h"
#include "engine/core/service_registry.h"
#include "engine/export/export_job.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/core/image_info.h"
#include "engine/gfx/core/pixel_convert.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::exports {

namespace {

// The service's answer as this area's result.
Result<types::Data> toResult(QORResult<types::Data>&& encoded) {
  if (!encoded.hasValue()) return std::move(encoded).error();
  return std::move(encoded).value();
}

// Whether the pixels are premultiplied four-byte pixels with alpha last,
// without row gaps, small enough for one result buffer.
bool convertsInPlace(const gfx::Pixmap& pixels) {
  const gfx::ImageInfo& info = pixels.info();
  const bool layout = info.colorType == gfx::ColorType::BGRA8888 || info.colorType == gfx::ColorType::RGBA8888;
  // The size limit is there because `Data` counts bytes in 32 bits: 65536 x 16384 pixels of four
  // bytes make 4,294,967,296, one too many.
  return pixels.addr() != nullptr && info.width > 0 && info.height > 0 && layout &&
         info.alphaType == gfx::AlphaType::Premul && pixels.rowBytes() == info.minRowBytes() &&
         info.computeByteSize(pixels.rowBytes()) <= std::numeric_limits<std::uint32_t>::max();
}

}  // namespace

Result<types::Data> takeRawSurfacePixels(gfx::Surface& surface) {
  const gfx::Pixmap pixels = surface.peekPixels();
  // This has to be decided before the loop below, which overwrites the premultiplied pixels.
  if (!convertsInPlace(pixels)) return toResult(encode::rawRgbaPixels(pixels));
  const bool bgra = pixels.info().colorType == gfx::ColorType::BGRA8888;
  auto* bytes = static_cast<std::uint8_t*>(pixels.writableAddr());
  for (int y = 0; y < pixels.height(); ++y) {
    std::uint8_t* row = bytes + std::size_t(y) * pixels.rowBytes();
    // Source and target are the same row, which works because both formats take four bytes per
    // pixel. `bgra` tells the conversion to swap red and blue as well.
    gfx::unpremultiplyRowToRGBA(row, row, pixels.width(), bgra);
  }
  // Taken while the surface still holds its pixels. The cast loses nothing, since
  // `convertsInPlace` has checked the limit.
  const auto size = std::uint32_t(pixels.info().computeByteSize(pixels.rowBytes()));
  try {
    const std::shared_ptr<std::uint8_t[]> owner = surface.detachPixels().releaseShared();
    types::Data data;
    // Shares ownership with `owner` and only views the memory as `std::byte`, so the pixels are
    // freed the way `owner` frees them, once the last `Data` lets go.
    data.bytes = std::shared_ptr<std::byte[]>(owner, reinterpret_cast<std::byte*>(owner.get()));
    data.size = size;
    return data;
  } catch (const std::bad_alloc&) {
    return Error(ErrorId::ENCODE_RESULT_BUFFER_FAILED);
  }
}

Result<types::Data> copyToData(const void* bytes, std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) return Error(ErrorId::ENCODE_RESULT_BUFFER_FAILED);
  // An empty input still gets one byte, so the result's pointer is not null while its size is 0.
  std::unique_ptr<std::byte[]> copy(new (std::nothrow) std::byte[size == 0 ? 1 : size]);
  if (!copy) return Error(ErrorId::ENCODE_RESULT_BUFFER_FAILED);
  if (size > 0) std::memcpy(copy.get(), bytes, size);
  return types::Data(std::move(copy), std::uint32_t(size));
}

Result<types::Data> encodeExportPixels(core::ServiceRegistry& services, const gfx::Pixmap& pixels,
                                       types::MimeType mimeType, const ExportOptions& options,
                                       std::span<const std::uint8_t> colorProfile) {
  encode::ImageEncodeOptions encoding;
  encoding.width = pixels.width();
  encoding.height = pixels.height();
  encoding.mimeType = mimeType;
  encoding.jpegQuality = options.jpegQuality;
  encoding.webpQuality = options.webpQuality;
  encoding.pngCompressionLevel = options.pngCompressionLevel;
  // Only a view of the caller's bytes, which must stay alive until `encode` returns.
  encoding.colorProfile = colorProfile;
  return toResult(services.get<encode::ImageEncodeService>().encode(pixels, encoding));
}

}  // namespace qor::exports
