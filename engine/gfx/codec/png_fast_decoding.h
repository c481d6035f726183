// The fast way through a PNG that is not interlaced and whose samples are
// read as they are (8 bits, or a palette; no gamma but sRGB's): its image
// data inflated chunk by chunk as it lies in the file (zlib_inflater.h)
// into a buffer of a few rows, each row unfiltered as it is complete and
// turned into premultiplied BGRA for the row target. It gives libpng's
// pixels; a file it cannot read whole (a CRC-32 or the stream's Adler-32
// that does not match, a stream that inflates to more or fewer bytes than
// the rows, a filter type byte that names no filter) it leaves to libpng,
// whose verdict (its refusal, or what it makes of the rest) stays the
// file's.
//
// Beside the target it holds the inflater's buffer (its window of 32 KiB
// and 256 KiB, or two rows where they are larger) and two rows.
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
  PngPixelLayout layout;
  PngImageData data;
};

// The inflater's buffer and the rows it unfilters.
std::uint64_t pngStreamBytes(const PngFastSource& source);
// The most the fast way holds at once, with `targetBytes` for the row
// target's pixels and rows.
std::uint64_t pngFastPeakBytes(const PngFastSource& source, std::uint64_t targetBytes);

// Whether the zlib stream's declared window allows every distance the
// stream may use (its whole output, when that is smaller than the window);
// a stream that declares a smaller window than it uses is left to libpng.
bool pngWindowCovers(std::uint8_t streamFirstByte, std::uint64_t inflatedBytes);

// The picture reduced by `reduction` as the rows come; nothing when the
// file is left to libpng, or memory runs out.
std::optional<Bitmap> decodePngFast(std::span<const std::uint8_t> file, const PngFastSource& source,
                                    const PngReduction& reduction, const CubicResampler& downscale);

}  // namespace qor::gfx
