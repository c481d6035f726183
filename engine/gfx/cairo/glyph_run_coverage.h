// The coverage of a glyph run on a raster canvas, put together from the
// glyph mask cache: each glyph's mask, made by Cairo's rasteriser as it
// fills the glyph's outline at the glyph's quarter-pixel position, added to
// one 8-bit mask over the run (overlapping glyphs cover as their union).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/gfx/core/pixel_bounds.h"

namespace qor::gfx {

class GlyphMaskCache;
class Matrix;
struct GlyphRun;

// 8-bit coverage over a device rectangle, `stride` bytes a row (a multiple
// of four, as Cairo's A8 surfaces want); nothing to draw when empty.
struct RunCoverage {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> bytes;
};

// Glyphs with an em above this many device pixels are filled as outlines:
// their masks would be large and seldom drawn again; so are glyphs whose
// mask would have a side above kLargestMaskSide pixels, and runs whose
// coverage would hold more than kLargestRunCoverage pixels.
inline constexpr float kLargestMaskedEm = 256.0f;
inline constexpr int kLargestMaskSide = 2048;
inline constexpr std::int64_t kLargestRunCoverage = std::int64_t(1) << 24;

// The run's coverage within `bounds` under `ctm` (user to device), or
// nothing when the run is not drawn from masks: it has no font bytes or no
// outlines of single glyphs, the matrix has perspective, is singular or not
// finite, the em is larger than kLargestMaskedEm device pixels, a glyph or
// the run is too large, or memory runs out.
std::optional<RunCoverage> glyphRunCoverage(const GlyphRun& run, const Matrix& ctm, const PixelBounds& bounds,
                                            GlyphMaskCache& cache);

}  // namespace qor::gfx
