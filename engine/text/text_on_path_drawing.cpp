#include "engine/text/text_on_path_drawing.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/text/glyph_run.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/text/color_glyph_pictures.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_drawing.h"
#include "engine/text/text_on_path_layout.h"
#include "engine/text/text_path_contours.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {

namespace {

// The bytes the glyph shows: from its cluster to the run's next cluster
// after it, whole characters only.
std::string_view pathGlyphText(const std::string& text, const ShapedRun& run, std::uint32_t cluster) {
  const auto size = std::uint32_t(text.size());
  if (cluster >= size) return {};
  std::uint32_t end = std::uint32_t(std::clamp<std::int64_t>(run.end, cluster + 1, size));
  for (const std::uint32_t c : run.clusters) {
    if (c > cluster && c < end) end = c;
  }
  while (end < size && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return std::string_view(text).substr(cluster, end - cluster);
}

}  // namespace

namespace {

// The segments of one run that takes part, and the run's pen origin on its
// straight line (frame space, y down).
struct PathRunSegments {
  std::vector<TextRunSegment> segments;
  glm::vec2 origin{0.0f, 0.0f};
};

// Asks the source for the segments of every run that takes part (laid out
// on a line and with a font), in run order: the units of animated text
// count across the runs. Indexed by run.
std::vector<PathRunSegments> pathRunSegments(const ShapedTextBlock& block, const TextRunSegmentSource& source) {
  std::vector<PathRunSegments> out(block.runs.size());
  for (std::size_t r = 0; r < block.runs.size(); ++r) {
    const ShapedRun& run = block.runs[r];
    if (run.lineIndex < 0 || std::size_t(run.lineIndex) >= block.lines.size()) continue;
    if (run.shapeData == nullptr || run.shapeData->font == nullptr) continue;
    const TextLine& line = block.lines[std::size_t(run.lineIndex)];
    // As the straight drawing places the run: the layout's y grows upwards.
    const float baseline = line.bounds.y + run.bounds.y - run.descender;
    out[r].origin = {line.bounds.x + run.bounds.x, -baseline};
    out[r].segments = source(line, run, out[r].origin);
  }
  return out;
}

// The segment look of glyph `index`: the swipe block keeps only the part
// over the glyph's column where a neighbour of the same segment takes the
// rest (the first and last glyph keep the block's outer edges).
TextSegmentLook pathGlyphLook(const TextRunSegment& segment, const ShapedRun& run, std::size_t index, float originX) {
  TextSegmentLook look = segment.look;
  if (!look.swipe) return look;
  const std::size_t count = run.positions.size();
  gfx::Rect& rect = look.swipe->rect;
  if (index > segment.first && index < count) rect.left = std::max(rect.left, originX + run.positions[index].x);
  if (index + 1 < segment.end && index + 1 < count) {
    rect.right = std::min(rect.right, originX + run.positions[index + 1].x);
  }
  if (!(rect.right > rect.left)) look.swipe.reset();
  return look;
}

}  // namespace

TextOnPathStart drawTextOnPath(gfx::Canvas& canvas, const ShapedTextBlock& block, const TextPathContours& path,
                               const TextOnPathAlignment& alignment,
                               const std::function<gfx::Color4f(const types::Color&)>& resolveColor,
                               const TextRunSegmentSource& segments) {
  const std::vector<PathRunSegments> runSegments =
      segments ? pathRunSegments(block, segments) : std::vector<PathRunSegments>{};
  // The canvas's font of the run of the last glyph: made once per run.
  const ShapedRun* fontRun = nullptr;
  gfx::GlyphRunFont font;
  ColorGlyphPictures pictures;
  // Draws the glyph with its pen origin at `origin` of the canvas's space.
  const auto drawGlyph = [&](const GlyphOnPath& g, glm::vec2 origin, const gfx::Paint& paint) {
    const gfx::Path outline = glyphOutline(*g.run, g.glyph);
    if (outline.isEmpty()) {
      // A colour glyph (emoji) has an image in place of an outline.
      if (hb_ot_color_has_png(hb_font_get_face(g.run->shapeData->font))) {
        drawColorGlyph(canvas, *g.run, g.glyph, origin, harfbuzz::glyphScaleOf(*g.run), &pictures);
      }
      return;
    }
    const gfx::Path placed = gfx::Matrix::translate(origin.x, origin.y).mapPath(outline);
    if (fontRun != g.run) {
      font = glyphRunFontOf(*g.run);
      fontRun = g.run;
    }
    const std::uint32_t glyph = g.glyph;
    const std::uint32_t cluster = 0;
    gfx::GlyphRun run;
    run.font = &font;
    run.fontSize = g.run->fontSize;
    run.glyphs = std::span<const std::uint32_t>(&glyph, 1);
    run.positions = std::span<const glm::vec2>(&origin, 1);
    run.clusters = std::span<const std::uint32_t>(&cluster, 1);
    run.text = pathGlyphText(block.text, *g.run, g.cluster);
    run.outlines = &placed;
    canvas.drawGlyphRun(run, paint);
  };
  return layoutGlyphsOnPath(block, path, alignment, [&](const GlyphOnPath& g) {
    const glm::vec2 origin{-g.advance * 0.5f, g.offsetY + g.baselineShift};
    const float angle = std::atan2(g.tangent.y, g.tangent.x) * 180.0f / std::numbers::pi_v<float>;
    const auto& c = g.run->color.components;
    gfx::Paint paint(resolveColor ? resolveColor(g.run->color) : gfx::Color4f{c.x, c.y, c.z, c.w});
    paint.setAntiAlias(true);
    if (!segments) {
      const int saved = canvas.save();
      canvas.translate(g.position.x, g.position.y);
      canvas.rotate(angle);
      drawGlyph(g, origin, paint);
      canvas.restoreToCount(saved);
      return;
    }
    const std::size_t r = std::size_t(g.run - block.runs.data());
    if (r >= runSegments.size() || g.index >= g.run->positions.size()) return;
    const PathRunSegments& own = runSegments[r];
    const auto segment = std::find_if(own.segments.begin(), own.segments.end(), [&](const TextRunSegment& s) {
      return s.first <= g.index && g.index < s.end;
    });
    if (segment == own.segments.end()) return;
    // The glyph's pen origin on its straight line; the canvas maps it to its
    // place on the path.
    const glm::vec2 straight{own.origin.x + g.run->positions[g.index].x, own.origin.y - g.run->positions[g.index].y};
    TextSegmentLook look = pathGlyphLook(*segment, *g.run, g.index, own.origin.x);
    // The glyph's baseline centre moves as the look moves it, in the frame's
    // space (a slide from the right comes from the right of the frame, not
    // along the path); what is left of the look turns and scales the glyph
    // about that point, turned to the path.
    const glm::vec2 centre{straight.x + g.advance * 0.5f, straight.y};
    const glm::vec2 moved = look.transform.mapPoint(centre) - centre;
    look.transform = gfx::Matrix::translate(-moved.x, -moved.y) * look.transform;
    const int saved = canvas.save();
    canvas.translate(g.position.x + moved.x, g.position.y + moved.y);
    canvas.rotate(angle);
    canvas.translate(origin.x - straight.x, origin.y - straight.y);
    const TextSegmentScope scope = beginTextSegment(canvas, look);
    drawGlyph(g, straight, paint);
    endTextSegment(canvas, look, scope, paint.color());
    canvas.restoreToCount(saved);
  });
}

}  // namespace qor::text
