/*
 * Places shaped glyphs along a measured path in two passes over the same filtered glyphs. The
 * first pass measures the text's extent, from which the start distance and the shift across the
 * path follow; the second finds the path point under each glyph's centre and hands the result to a
 * callback. The outline function is one such callback, turning each placement into a box. Both
 * passes must visit the same glyphs in the same order, as the second measures from the first
 * glyph's left edge.
 */
#include "engine/text/text_on_path_layout.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/gfx/core/path.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_drawing.h"
#include "engine/text/text_path_contours.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {

namespace {

// The runs that take part: laid out on a line and with a font.
const TextLine* lineOfPathRun(const ShapedTextBlock& block, const ShapedRun& run) {
  if (run.lineIndex < 0 || std::size_t(run.lineIndex) >= block.lines.size()) return nullptr;
  if (run.shapeData == nullptr || run.shapeData->font == nullptr) return nullptr;
  return &block.lines[std::size_t(run.lineIndex)];
}

// The font reports advances in its own units; the run's glyph scale brings them to the units of
// the glyph positions. The font must not be null, which lineOfPathRun has checked for every run
// visited.
float pathGlyphAdvance(const ShapedRun& run, std::uint32_t glyph) {
  return float(hb_font_get_glyph_h_advance(run.shapeData->font, glyph)) * harfbuzz::glyphScaleOf(run);
}

// Visits the drawable glyphs of the runs that take part: (run, glyph index,
// left edge in the laid-out line, baseline y of the run).
template <typename Visit>
void forEachPathGlyph(const ShapedTextBlock& block, Visit&& visit) {
  for (const ShapedRun& run : block.runs) {
    const TextLine* line = lineOfPathRun(block, run);
    if (line == nullptr) continue;
    const float originX = run.bounds.x + line->bounds.x;
    const float baselineY = -(run.bounds.y + line->bounds.y - run.descender);
    // The three arrays are read in parallel, so the shortest one bounds the index.
    const std::size_t count = std::min({run.glyphs.size(), run.positions.size(), run.clusters.size()});
    for (std::size_t g = 0; g < count; ++g) {
      if (!isDrawableGlyph(block.text, line, run.clusters[g])) continue;
      visit(run, g, run.positions[g].x + originX, baselineY);
    }
  }
}

}  // namespace

TextOnPathStart layoutGlyphsOnPath(const ShapedTextBlock& block, const TextPathContours& path,
                                   const TextOnPathAlignment& alignment,
                                   const std::function<void(const GlyphOnPath&)>& place) {
  const float length = path.totalLength;
  // First pass: the extent of the text.
  bool any = false;
  float firstX = 0.0f, firstBaselineY = 0.0f, maxRight = 0.0f;
  float maxY = -std::numeric_limits<float>::infinity();
  float minTop = std::numeric_limits<float>::infinity();
  forEachPathGlyph(block, [&](const ShapedRun& run, std::size_t g, float left, float baselineY) {
    const float offsetY = -run.positions[g].y;
    if (!any) {
      firstX = left;
      firstBaselineY = baselineY;
      any = true;
    }
    maxY = std::max(maxY, offsetY);
    // The descender is negative below the baseline, so the sum is the ascent less the depth: 8 and
    // -2 put the top at -6 for a glyph without offset.
    minTop = std::min(minTop, offsetY - (run.ascender + run.descender));
    maxRight = std::max(maxRight, left + pathGlyphAdvance(run, run.glyphs[g]));
  });
  float free = length, shift = 0.0f;
  if (any) {
    // Room left over on the path, negative when the text is longer. With length 100 and text from
    // 10 to 70, 40 remains, and horizontal 0.5 starts the text at 20.
    free = length - (maxRight - firstX);
    // Blends between resting the lowest glyph baseline on the path (vertical 0) and resting the
    // highest top on it (vertical 1). With maxY 0 and minTop -6, vertical 0.5 moves the text down
    // by 3.
    shift = -(maxY * (1.0f - alignment.vertical) + minTop * alignment.vertical);
  }
  const TextOnPathStart start{firstBaselineY, firstX, alignment.horizontal * free, shift};
  // The negated comparison also rejects a NaN length. The caller still gets the start values, but
  // no glyph is placed.
  if (path.contours.empty() || !(length >= 1e-6f)) return start;

  // Second pass: each glyph centred on its point of the path.
  forEachPathGlyph(block, [&](const ShapedRun& run, std::size_t g, float left, float) {
    const float advance = pathGlyphAdvance(run, run.glyphs[g]);
    const float centre = advance * 0.5f + left - firstX;
    if (centre >= length) return;
    // The sum may be negative or exceed the length, since pointOnPathAt wraps it: on a length of
    // 100, offset 0.9 and centre 15 give 105, which lands at 5.
    const auto point = pointOnPathAt(path, alignment.offset * length + start.startDistance + centre);
    if (!point) return;
    GlyphOnPath placed;
    placed.glyph = run.glyphs[g];
    placed.cluster = run.clusters[g];
    placed.position = point->position;
    placed.tangent = point->tangent;
    placed.advance = advance;
    placed.offsetY = -run.positions[g].y;
    placed.baselineShift = shift;
    placed.ascent = run.ascender;
    placed.descent = run.descender;
    placed.run = &run;
    placed.index = g;
    place(placed);
  });
  return start;
}

gfx::Path textOnPathOutline(const ShapedTextBlock& block, const TextPathContours& path,
                            const TextOnPathAlignment& alignment, TextOnPathStart* start) {
  gfx::Path outline;
  const TextOnPathStart laidOut = layoutGlyphsOnPath(block, path, alignment, [&](const GlyphOnPath& g) {
    const float tangentLength = std::hypot(g.tangent.x, g.tangent.y);
    if (!(tangentLength >= 1e-6f)) return;
    const glm::vec2 u = g.tangent / tangentLength;
    // The tangent turned a quarter turn, pointing down for a path running right. An ascent of 8
    // and a descent of -2 therefore span -8 to 2 along it when there is no offset or shift.
    const glm::vec2 n{-u.y, u.x};
    const glm::vec2 left = g.position - u * (g.advance * 0.5f);
    const glm::vec2 right = g.position + u * (g.advance * 0.5f);
    const float top = g.offsetY + g.baselineShift - g.ascent;
    const float bottom = g.offsetY + g.baselineShift - g.descent;
    outline.moveTo(left + n * top);
    outline.lineTo(right + n * top);
    outline.lineTo(right + n * bottom);
    outline.lineTo(left + n * bottom);
    outline.close();
  });
  if (start != nullptr) *start = laidOut;
  return outline;
}

}  // namespace qor::text
