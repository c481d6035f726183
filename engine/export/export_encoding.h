// Encoding the pixels of a raster export. Every export encodes through this
// one function, which hands the pixels to the image encode service (the one
// place that chooses the encoder by format).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/result/result.h"
#include "engine/types/data.h"
#include "engine/types/mime_type.h"

namespace qor::gfx {
class Pixmap;
class Surface;
}

namespace qor::exports {

struct ExportOptions;

// PNG, JPEG, WebP and the octet stream (the pixels themselves, as
// unpremultiplied RGBA 8888 without row gaps) take pixels of any layout;
// TGA takes unpremultiplied RGBA 8888 without row gaps. The encoders' bytes
// become the result without a copy.
// The options give the quality settings; PNG, JPEG and WebP carry
// `colorProfile` when it is not empty. Errors: the encoder's, or
// "ENCODE.IMAGE_UNKNOWN_MIME" for any other type.
Result<types::Data> encodeExportPixels(core::ServiceRegistry& services, const gfx::Pixmap& pixels,
                                       types::MimeType mimeType, const ExportOptions& options,
                                       std::span<const std::uint8_t> colorProfile = {});

// The octet stream of a drawn surface: its pixels converted in place to
// unpremultiplied RGBA 8888 and taken out of the surface as the result,
// without a copy (pixels with row gaps or of another layout are converted
// into a buffer of their own). The surface keeps no pixels after.
// Errors: those of `encodeExportPixels` for the octet stream.
Result<types::Data> takeRawSurfacePixels(gfx::Surface& surface);

// A buffer holding a copy of `size` bytes; "ENCODE.RESULT_BUFFER_FAILED"
// when it cannot be allocated or exceeds a buffer's size field.
Result<types::Data> copyToData(const void* bytes, std::size_t size);

}  // namespace qor::exports
