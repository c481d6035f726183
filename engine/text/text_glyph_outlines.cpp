#include "engine/text/text_glyph_outlines.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/gfx/pathops/ops.h"
#include "engine/text/glyph_outlines_once.h"
#include "engine/text/mapped_contours.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_drawing.h"
#include "engine/text/text_on_path_layout.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {

namespace {

// Appends the contours of `glyph` to `out`, moved by `at`.
void appendGlyphContours(gfx::Path& out, const gfx::Path& glyph, glm::vec2 at = {0.0f, 0.0f}) {
  appendMappedContours(out, glyph, [at](glm::vec2 p) { return p + at; });
}

// Whether two of the boxes overlap: a sweep from left to right that compares
// a box only with those that start before it ends.
bool anyBoxesOverlap(std::vector<gfx::Rect>& boxes) {
  std::sort(boxes.begin(), boxes.end(), [](const gfx::Rect& a, const gfx::Rect& b) { return a.left < b.left; });
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size() && boxes[j].left < boxes[i].right; ++j) {
      if (boxes[i].top < boxes[j].bottom && boxes[j].top < boxes[i].bottom) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<gfx::Path> textOutlinePath(const ShapedTextBlock& block, bool includeHiddenLines, bool merged,
                                         GlyphOutlinesOnce* taken) {
  // Each glyph's outline taken from its font once for this text where the
  // caller keeps none for its texts.
  GlyphOutlinesOnce forThisText;
  GlyphOutlinesOnce& outlinesOnce = taken != nullptr ? *taken : forThisText;
  gfx::Path outlines;
  outlines.setFillRule(gfx::FillRule::Winding);
  // Where the glyphs lie; glyphs whose boxes meet none of the others
  // already form their union, so their curves stay as they are.
  std::vector<gfx::Rect> placed;
  for (const TextLine& line : block.lines) {
    if (line.isHidden && !includeHiddenLines) continue;
    for (std::int32_t r = std::max(line.firstRun, 0); r < line.endRun && r < std::int32_t(block.runs.size()); ++r) {
      const ShapedRun& run = block.runs[std::size_t(r)];
      if (run.shapeData == nullptr || run.shapeData->font == nullptr || !(harfbuzz::glyphScaleOf(run) > 0.0f)) {
        continue;
      }
      const std::size_t count = std::min({run.glyphs.size(), run.positions.size(), run.clusters.size()});
      const float baseline = line.bounds.y + run.bounds.y - run.descender;
      const glm::vec2 origin{line.bounds.x + run.bounds.x, -baseline};
      const float scale = harfbuzz::glyphScaleOf(run);
      for (std::size_t g = 0; g < count; ++g) {
        if (!isDrawableGlyph(block.text, &line, run.clusters[g])) continue;
        const GlyphOutlinesOnce::Outline& outline = outlinesOnce.of(run, run.glyphs[g]);
        if (outline.inkWithoutOutline) return std::nullopt;
        if (outline.path.isEmpty()) continue;
        const glm::vec2 at{origin.x + run.positions[g].x, origin.y - run.positions[g].y};
        if (!merged) {
          appendMappedContours(outlines, outline.path, [&](glm::vec2 p) { return sizedGlyphPoint(p, scale) + at; });
          continue;
        }
        const GlyphOutlinesOnce::Sized& glyph = outlinesOnce.sizedOf(run, run.glyphs[g], scale);
        appendGlyphContours(outlines, glyph.path, at);
        const gfx::Rect own = glyph.bounds;
        placed.push_back({own.left + at.x, own.top + at.y, own.right + at.x, own.bottom + at.y});
      }
    }
  }
  if (!merged || !anyBoxesOverlap(placed)) return outlines;
  // One outline: overlapping glyphs (joined scripts, kerned pairs, marks)
  // merge.
  if (auto united = gfx::simplifyPath(outlines)) return *std::move(united);
  return outlines;
}

gfx::Path drawnGlyphOutlines(const ShapedTextBlock& block, bool includeHiddenLines, bool* complete) {
  if (complete != nullptr) *complete = true;
  gfx::Path outlines;
  outlines.setFillRule(gfx::FillRule::Winding);
  for (const TextLine& line : block.lines) {
    if (line.isHidden && !includeHiddenLines) continue;
    for (std::int32_t r = std::max(line.firstRun, 0); r < line.endRun && r < std::int32_t(block.runs.size()); ++r) {
      const ShapedRun& run = block.runs[std::size_t(r)];
      const std::size_t count = std::min({run.glyphs.size(), run.positions.size(), run.clusters.size()});
      // Frame space has y down; the layout's y grows upwards from the top.
      const float baseline = line.bounds.y + run.bounds.y - run.descender;
      const glm::vec2 origin{line.bounds.x + run.bounds.x, -baseline};
      for (std::size_t g = 0; g < count; ++g) {
        if (!isDrawableGlyph(block.text, &line, run.clusters[g])) continue;
        if (complete != nullptr && isColorGlyph(run, run.glyphs[g])) *complete = false;
        const gfx::Path glyph = glyphOutline(run, run.glyphs[g]);
        if (glyph.isEmpty()) continue;
        appendGlyphContours(outlines, glyph, {origin.x + run.positions[g].x, origin.y - run.positions[g].y});
      }
    }
  }
  return outlines;
}

gfx::Path drawnGlyphOutlinesOnPath(const ShapedTextBlock& block, const TextPathContours& path,
                                   const TextOnPathAlignment& alignment, bool* complete) {
  if (complete != nullptr) *complete = true;
  gfx::Path outlines;
  outlines.setFillRule(gfx::FillRule::Winding);
  layoutGlyphsOnPath(block, path, alignment, [&](const GlyphOnPath& g) {
    if (complete != nullptr && isColorGlyph(*g.run, g.glyph)) *complete = false;
    const gfx::Path glyph = glyphOutline(*g.run, g.glyph);
    if (glyph.isEmpty()) return;
    const float angle = std::atan2(g.tangent.y, g.tangent.x) * 180.0f / std::numbers::pi_v<float>;
    const gfx::Matrix place = gfx::Matrix::translate(g.position.x, g.position.y) * gfx::Matrix::rotate(angle) *
                              gfx::Matrix::translate(-g.advance * 0.5f, g.offsetY + g.baselineShift);
    appendGlyphContours(outlines, place.mapPath(glyph));
  });
  return outlines;
}

}  // namespace qor::text
