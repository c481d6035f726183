// The engine's own way through a PNG (every colour type and bit depth, tRNS
// included, and any gamma, converted as libpng converts it):
// its image data inflated chunk by chunk as it lies in the file
// (png_row_stream.h), each row unfiltered as it is complete and turned into
// premultiplied BGRA for the row target (png_pixel_rows.h). It gives
// libpng's pixels; a file it cannot read whole (a CRC-32 or the stream's
// Adler-32 that does not match, a stream that inflates to more or fewer
// bytes than the rows, a filter type byte that names no filter) it leaves
// to libpng, whose verdict (its refusal, or what it makes of the rest)
// stays the file's.
//
// An interlaced (Adam7) file whose picture is wanted whole is read pass by
// pass into it. One that is reduced is read row by row of the picture, as a
// file that is not interlaced is, so that it never takes its full size: its
// stream is inflated once up to the last pass, copied at the start of each
// pass (png_row_stream.h), and each copy reads its pass on from there, so
// that each row of the picture takes its pixels from every pass that has
// some on it. That inflates the passes but the last twice, and holds a
// stream's buffer and rows for each pass.
//
// Beside the target it holds the streams and, for an interlaced file, a
// row of BGRA of the picture's width.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/png_image_data.h"
#include "engine/gfx/codec/png_pixel_rows.h"
#include "engine/gfx/codec/png_row_target.h"
#include "engine/gfx/scale/resampling.h"

namespace qor::gfx {

struct PngFastSource {
  int width = 0;
  int height = 0;
  bool interlaced = false;
  PngPixelLayout layout;
  PngImageData data;
  // The file's gamma where it is not sRGB's (in units of 1/100000), whose
  // table the layout takes before the decode; 0 for sRGB's.
  std::uint32_t ownGamma = 0;
};

// The bytes the image data inflates to: its rows, with their filter type
// bytes (an interlaced file's of every pass).
std::uint64_t pngInflatedBytes(const PngFastSource& source);
// The most the fast way holds at once, with `targetBytes` for the row
// target's pixels and rows; `reduced` when the target reduces.
std::uint64_t pngFastPeakBytes(const PngFastSource& source, std::uint64_t targetBytes, bool reduced);

// Whether the zlib stream's declared window allows every distance the
// stream may use (its whole output, when that is smaller than the window);
// a stream that declares a smaller window than it uses is left to libpng.
bool pngWindowCovers(std::uint8_t streamFirstByte, std::uint64_t inflatedBytes);

// The picture reduced by `reduction` as the rows come; nothing when the
// file is left to libpng, or memory runs out.
std::optional<Bitmap> decodePngFast(std::span<const std::uint8_t> file, const PngFastSource& source,
                                    const PngReduction& reduction, const CubicResampler& downscale);

}  // namespace qor::gfx
