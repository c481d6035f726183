// Writing a PNG file of 8-bit RGB or RGBA rows: the rows filtered (one
// filter for each band of rows, chosen from the band's first row), one
// deflate stream over them (libdeflate) and the chunks around it. The bytes
// depend only on the rows, the level and the profile.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "engine/gfx/codec/image_encoder.h"
#include "engine/result/result.h"

namespace qor::gfx {

struct PngRows {
  int width = 0;
  int height = 0;
  // 3 (RGB) or 4 (RGBA).
  int channels = 4;
  // Writes row y (width × channels bytes; `out` holds width × 4) .
  std::function<void(int y, std::uint8_t* out)> read;
};

// The deflate effort and the filter choice of a compression level 0 (the
// filtered rows stored) to 9 (smallest); a higher level never gives a
// larger file of the same rows in practice, and takes longer.
struct PngEffort {
  int deflateLevel = 6;
  // Rows a filter choice holds for; 0: no filter at all.
  int bandRows = 8;
};
PngEffort pngEffort(int compressionLevel);

// The file, or ENCODE.IMAGE_PNG_OOM / ENCODE.IMAGE_PNG_FAILED. `icc` goes
// into an iCCP chunk when not empty.
QORResult<EncodedBytes> writePng(const PngRows& rows, const PngEffort& effort, std::span<const std::uint8_t> icc);

}  // namespace qor::gfx
