// Encoding rendered pixels as image files: PNG, JPEG, WebP, uncompressed
// TGA, or the raw pixels themselves. The service holds no state; it is a
// service so that callers find it by type.
#pragma once

#include <cstdint>

#include "engine/core/service.h"
#include "engine/gfx/image_info.h"
#include "engine/result/result.h"
#include "engine/types/data.h"
#include "engine/types/mime_type.h"

namespace qor::gfx {
class Pixmap;
}

namespace qor::encode {

struct ImageEncodeOptions {
  // Pixels per row of the buffer; rows lie width x strideFactor x bytes per
  // pixel apart.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t strideFactor = 1;
  // "application/octet-stream" (the pixels unchanged), "image/jpeg",
  // "image/png", "image/webp" or "image/x-tga".
  types::MimeType mimeType = types::MimeType::ImagePng;
  // 0 to 1.
  float jpegQuality = 0.9f;
  // 0 to 1; 1 is lossless.
  float webpQuality = 1.0f;
  // zlib level, 0 (none) to 9 (smallest).
  std::int32_t pngCompressionLevel = 5;
};

class ImageEncodeService : public core::Service<ImageEncodeService> {
 public:
  // The file of `pixels` laid out as `info` says. For
  // "application/octet-stream" the result shares `pixels` (nothing is
  // copied). A buffer shorter than its rows need is refused with
  // "ENCODE.PIXEL_BUFFER_UNEXPECTED_SIZE".
  QORResult<types::Data> encode(const types::Data& pixels, const gfx::ImageInfo& info,
                                const ImageEncodeOptions& options) const;
};

// The file of `pixmap` in a buffer of its own. Errors: the format's
// "ENCODE.IMAGE_*_FAILED" and "ENCODE.IMAGE_*_OOM", the TGA writer's, and
// "ENCODE.IMAGE_UNKNOWN_MIME" for any other type. Raw pixels are refused:
// they go through ImageEncodeService::encode, which does not copy them.
QORResult<types::Data> encodePixmap(const gfx::Pixmap& pixmap, const ImageEncodeOptions& options);

}  // namespace qor::encode
