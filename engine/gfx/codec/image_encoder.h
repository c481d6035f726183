// Writing pixels as image files: PNG, JPEG, WebP and uncompressed TGA.
// Every result is a buffer of its own; running out of memory is an error
// result, and no library error ends the process.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/gfx/core/pixmap.h"
#include "engine/result/result.h"

namespace qor::gfx {

using EncodedBytes = std::vector<std::uint8_t>;

// PNG, JPEG and WebP embed `icc` as the colour profile of the pixels when
// it is not empty (icc_profile.h).
//
// PNG of compression level `compressionLevel` (0: stored, to 9: smallest;
// clamped; png_writing.h). Opaque pixmaps, and pixmaps whose pixels are all
// opaque, are written as RGB, others as unpremultiplied RGBA.
QORResult<EncodedBytes> encodePng(const Pixmap& pixmap, int compressionLevel,
                                  std::span<const std::uint8_t> icc = {});
// JPEG of quality 0 to 100 (clamped) with 4:2:0 chroma subsampling; alpha
// is flattened over black whatever the pixmap's alpha type (translucent
// pixels give their premultiplied colours).
QORResult<EncodedBytes> encodeJpeg(const Pixmap& pixmap, int quality, std::span<const std::uint8_t> icc = {});
// WebP: lossy with quality 0 to 99, lossless at 100 (and above). Neither
// side may be more than kWebpMaxSide pixels, the most the format holds.
inline constexpr int kWebpMaxSide = 16383;
QORResult<EncodedBytes> encodeWebp(const Pixmap& pixmap, int quality, std::span<const std::uint8_t> icc = {});
// Uncompressed 32-bit TGA, top-left origin, its descriptor stating 8 alpha
// bits a pixel, pixels as blue, green, red, alpha (unpremultiplied when the
// pixmap is premultiplied). The pixmap must
// be RGBA8888 with pixels. Sides of 65536 or more do not fit the header's
// 16-bit fields and are refused.
QORResult<EncodedBytes> encodeTga(const Pixmap& pixmap, int width, int height);

}  // namespace qor::gfx
