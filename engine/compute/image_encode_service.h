// Encoding rendered pixels as image files: PNG, JPEG, WebP, uncompressed
// TGA, or the raw pixels themselves. This is the one place that chooses the
// encoder by format; every export encodes through it. The service holds no
// state; it is a service so that callers find it by type.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/service.h"
#include "engine/gfx/core/image_info.h"
#include "engine/result/result.h"
#include "engine/types/data.h"
#include "engine/types/mime_type.h"

namespace qor::gfx {
class Pixmap;
}

namespace qor::encode {

struct ImageEncodeOptions {
  // Pixels per row of the buffer; rows lie width x strideFactor x bytes per
  // pixel apart. A pixmap brings its own size and rows.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t strideFactor = 1;
  // "application/octet-stream" (the pixels unchanged), "image/jpeg",
  // "image/png", "image/webp" or "image/x-tga".
  types::MimeType mimeType = types::MimeType::ImagePng;
  // 0 to 1 (values outside are taken as the nearer end, anything not
  // finite as 1).
  float jpegQuality = 0.9f;
  // 0 to 1; 1 is lossless.
  float webpQuality = 1.0f;
  // zlib level, 0 (none) to 9 (smallest); values outside are taken as the
  // nearer end.
  std::int32_t pngCompressionLevel = 5;
  // The colour profile that PNG, JPEG and WebP files carry; none when empty.
  // Not owned: the caller's for the time of the call.
  std::span<const std::uint8_t> colorProfile;
};

class ImageEncodeService : public core::Service<ImageEncodeService> {
 public:
  // The file of `pixels` laid out as `info` says. For
  // "application/octet-stream" the result shares `pixels` (nothing is
  // copied). A buffer shorter than its rows need is refused with
  // "ENCODE.PIXEL_BUFFER_UNEXPECTED_SIZE".
  QORResult<types::Data> encode(const types::Data& pixels, const gfx::ImageInfo& info,
                                const ImageEncodeOptions& options) const;

  // The file of `pixels`, of any layout (TGA takes unpremultiplied RGBA 8888
  // without row gaps). For "application/octet-stream" the pixels themselves
  // as unpremultiplied RGBA 8888 without row gaps, in a buffer of their own
  // (rawRgbaPixels).
  QORResult<types::Data> encode(const gfx::Pixmap& pixels, const ImageEncodeOptions& options) const;
};

// The file of `pixmap`; the encoder's bytes become the result without a
// copy. Errors: the format's "ENCODE.IMAGE_*_FAILED", the TGA writer's,
// "ENCODE.RESULT_BUFFER_FAILED" when the file does not fit a buffer, and
// "ENCODE.IMAGE_UNKNOWN_MIME" for any other type. Raw pixels are refused:
// they go through ImageEncodeService::encode.
QORResult<types::Data> encodePixmap(const gfx::Pixmap& pixmap, const ImageEncodeOptions& options);

// The pixels as unpremultiplied RGBA 8888 without row gaps, converted
// straight into a buffer of their own. Errors:
// "ENCODE.OUTPUT_SIZE_INSUFFICIENT_RESOURCES" when the buffer cannot be had,
// "ENCODE.RESULT_BUFFER_FAILED" when the pixels cannot be read.
QORResult<types::Data> rawRgbaPixels(const gfx::Pixmap& pixels);

}  // namespace qor::encode
