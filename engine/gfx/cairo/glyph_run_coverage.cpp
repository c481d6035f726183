#include "engine/gfx/cairo/glyph_run_coverage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "engine/gfx/cairo/path.h"
#include "engine/gfx/text/glyph_mask_cache.h"
#include "engine/gfx/text/glyph_run.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/path.h"

namespace qor::gfx {

namespace {

constexpr int kSubsteps = GlyphMaskCache::kSubpixelSteps;

// The glyph's outline under `linear`, moved by `offset` (within a pixel),
// filled by Cairo into a mask of its own. It is filled in opaque black onto
// premultiplied pixels and its alpha kept: the rasteriser Cairo takes for
// such fills (the canvas's own) gives the coverage of the outline filled
// in place.
GlyphMask rasterizeGlyph(const Path& outline, const Matrix& linear, glm::vec2 offset) {
  GlyphMask mask;
  if (outline.isEmpty()) return mask;
  const Rect bounds = Matrix::translate(offset.x, offset.y).preConcat(linear).mapRect(outline.bounds());
  const auto within = [](float v) { return std::abs(v) <= float(kLargestMaskSide); };
  if (!within(bounds.left) || !within(bounds.top) || !within(bounds.right) || !within(bounds.bottom) ||
      bounds.right - bounds.left > float(kLargestMaskSide) || bounds.bottom - bounds.top > float(kLargestMaskSide)) {
    mask.tooLarge = true;
    return mask;
  }
  // A pixel more on every side: antialiasing reaches the pixels the
  // outline touches.
  mask.left = int(std::floor(bounds.left)) - 1;
  mask.top = int(std::floor(bounds.top)) - 1;
  mask.width = int(std::ceil(bounds.right)) + 1 - mask.left;
  mask.height = int(std::ceil(bounds.bottom)) + 1 - mask.top;
  mask.stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, mask.width);
  mask.coverage.assign(std::size_t(mask.stride) * std::size_t(mask.height), 0);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mask.width, mask.height);
  cairo_t* cr = cairo_create(surface);
  const Matrix place = Matrix::translate(offset.x - float(mask.left), offset.y - float(mask.top)).preConcat(linear);
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, place[Matrix::kScaleX], place[Matrix::kSkewY], place[Matrix::kSkewX],
                    place[Matrix::kScaleY], place[Matrix::kTransX], place[Matrix::kTransY]);
  cairo_set_matrix(cr, &cm);
  emitCairoPath(cr, outline);
  cairo_identity_matrix(cr);
  cairo_set_fill_rule(cr, outline.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  if (drawn) {
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < mask.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y) * std::size_t(stride));
      std::uint8_t* out = mask.coverage.data() + std::size_t(y) * std::size_t(mask.stride);
      for (int x = 0; x < mask.width; ++x) out[x] = std::uint8_t(row[x] >> 24);
    }
  }
  cairo_surface_destroy(surface);
  // Cairo could not draw (out of memory): the glyph is filled as its
  // outline instead.
  if (!drawn) return GlyphMask{.tooLarge = true};
  return mask;
}

// A glyph of a run at a quarter-pixel position, under the run's linear
// transform.
struct GlyphPlace {
  const Matrix* linear;
  std::uint32_t glyph;
  int sx;
  int sy;
};

// A glyph's mask and the device pixel its origin falls in.
struct PlacedMask {
  std::shared_ptr<const GlyphMask> mask;
  int x = 0;
  int y = 0;
};

// Adds the mask to the coverage: c + m - c * m, rounded. Without branches,
// in 16 bits (c * m + 127 fits), the compiler takes a row's bytes many at a
// time; where the mask is 0 the coverage stays as it was.
void addMask(RunCoverage& coverage, const PlacedMask& placed) {
  const GlyphMask& m = *placed.mask;
  const int x0 = std::max(placed.x + m.left, coverage.x), x1 = std::min(placed.x + m.left + m.width, coverage.x + coverage.width);
  const int y0 = std::max(placed.y + m.top, coverage.y), y1 = std::min(placed.y + m.top + m.height, coverage.y + coverage.height);
  if (x1 <= x0) return;
  const std::size_t count = std::size_t(x1 - x0);
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* src = m.coverage.data() + std::size_t(y - placed.y - m.top) * std::size_t(m.stride) +
                              std::size_t(x0 - placed.x - m.left);
    std::uint8_t* dst = coverage.bytes.data() + std::size_t(y - coverage.y) * std::size_t(coverage.stride) +
                        std::size_t(x0 - coverage.x);
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint16_t s = src[k], d = dst[k];
      const std::uint16_t both = std::uint16_t(std::uint16_t(d * s + 127) / 255);
      dst[k] = std::uint8_t(d + s - both);
    }
  }
}

}  // namespace

std::optional<RunCoverage> glyphRunCoverage(const GlyphRun& run, const Matrix& ctm, const PixelBounds& bounds,
                                            GlyphMaskCache& cache) {
  if (run.font == nullptr || !run.font->data || run.glyphOutlines == nullptr) return std::nullopt;
  if (ctm.hasPerspective() || !ctm.isFinite() || !ctm.invert()) return std::nullopt;
  const Matrix linear = Matrix::makeAll(ctm[Matrix::kScaleX], ctm[Matrix::kSkewX], 0, ctm[Matrix::kSkewY],
                                        ctm[Matrix::kScaleY], 0);
  const float em = run.fontSize * std::sqrt(std::abs(linear[Matrix::kScaleX] * linear[Matrix::kScaleY] -
                                                     linear[Matrix::kSkewX] * linear[Matrix::kSkewY]));
  if (!(run.fontSize > 0.0f) || !(em <= kLargestMaskedEm)) return std::nullopt;
  const std::uint64_t strike =
      cache.strikeId(GlyphStrike{run.font, run.fontSize, linear[Matrix::kScaleX], linear[Matrix::kSkewX],
                                 linear[Matrix::kSkewY], linear[Matrix::kScaleY]});
  std::vector<PlacedMask> placed;
  placed.reserve(run.glyphs.size());
  int left = bounds.right, top = bounds.bottom, right = bounds.left, bottom = bounds.top;
  for (std::size_t i = 0; i < run.glyphs.size() && i < run.positions.size(); ++i) {
    const glm::vec2 device = ctm.mapPoint(run.positions[i]);
    if (!std::isfinite(device.x) || !std::isfinite(device.y) || std::abs(device.x) > 1e8f ||
        std::abs(device.y) > 1e8f) {
      continue;
    }
    // The nearest quarter pixel.
    const long qx = std::lround(device.x * kSubsteps), qy = std::lround(device.y * kSubsteps);
    const int px = int(qx >= 0 ? qx / kSubsteps : -((-qx + kSubsteps - 1) / kSubsteps));
    const int py = int(qy >= 0 ? qy / kSubsteps : -((-qy + kSubsteps - 1) / kSubsteps));
    const int sx = int(qx - long(px) * kSubsteps), sy = int(qy - long(py) * kSubsteps);
    const std::uint32_t glyph = run.glyphs[i];
    std::shared_ptr<const GlyphMask> mask;
    // What drawing the mask needs, taken by one reference: the maker then
    // fits within the function object and a lookup allocates nothing.
    const GlyphPlace place{&linear, glyph, sx, sy};
    try {
      mask = cache.mask(strike, glyph, sx, sy, [&run, &place] {
        return rasterizeGlyph(run.glyphOutlines->outline(place.glyph), *place.linear,
                              {float(place.sx) / kSubsteps, float(place.sy) / kSubsteps});
      });
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
    if (mask->tooLarge) return std::nullopt;
    if (mask->width <= 0 || mask->height <= 0) continue;
    left = std::min(left, px + mask->left);
    top = std::min(top, py + mask->top);
    right = std::max(right, px + mask->left + mask->width);
    bottom = std::max(bottom, py + mask->top + mask->height);
    placed.push_back({std::move(mask), px, py});
  }
  RunCoverage coverage;
  coverage.x = std::max(left, bounds.left);
  coverage.y = std::max(top, bounds.top);
  coverage.width = std::min(right, bounds.right) - coverage.x;
  coverage.height = std::min(bottom, bounds.bottom) - coverage.y;
  if (coverage.width <= 0 || coverage.height <= 0) return RunCoverage{};
  if (std::int64_t(coverage.width) * coverage.height > kLargestRunCoverage) return std::nullopt;
  coverage.stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, coverage.width);
  try {
    coverage.bytes.assign(std::size_t(coverage.stride) * std::size_t(coverage.height), 0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  for (const PlacedMask& p : placed) addMask(coverage, p);
  return coverage;
}

}  // namespace qor::gfx
