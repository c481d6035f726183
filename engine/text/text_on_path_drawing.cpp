#include "engine/text/text_on_path_drawing.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "engine/gfx/canvas.h"
#include "engine/gfx/glyph_run.h"
#include "engine/gfx/matrix.h"
#include "engine/gfx/paint.h"
#include "engine/gfx/path.h"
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

TextOnPathStart drawTextOnPath(gfx::Canvas& canvas, const ShapedTextBlock& block, const TextPathContours& path,
                               const TextOnPathAlignment& alignment,
                               const std::function<gfx::Color4f(const types::Color&)>& resolveColor) {
  // The canvas's font of the run of the last glyph: made once per run.
  const ShapedRun* fontRun = nullptr;
  gfx::GlyphRunFont font;
  return layoutGlyphsOnPath(block, path, alignment, [&](const GlyphOnPath& g) {
    const glm::vec2 origin{-g.advance * 0.5f, g.offsetY + g.baselineShift};
    const float angle = std::atan2(g.tangent.y, g.tangent.x) * 180.0f / std::numbers::pi_v<float>;
    const gfx::Path outline = glyphOutline(*g.run, g.glyph);
    if (outline.isEmpty()) {
      // A colour glyph (emoji) has an image in place of an outline.
      if (!hb_ot_color_has_png(hb_font_get_face(g.run->shapeData->font))) return;
      const int saved = canvas.save();
      canvas.translate(g.position.x, g.position.y);
      canvas.rotate(angle);
      drawColorGlyph(canvas, *g.run, g.glyph, origin, harfbuzz::glyphScaleOf(*g.run));
      canvas.restoreToCount(saved);
      return;
    }
    const gfx::Path placed = gfx::Matrix::translate(origin.x, origin.y).mapPath(outline);
    const auto& c = g.run->color.components;
    gfx::Paint paint(resolveColor ? resolveColor(g.run->color) : gfx::Color4f{c.x, c.y, c.z, c.w});
    paint.setAntiAlias(true);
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
    const int saved = canvas.save();
    canvas.translate(g.position.x, g.position.y);
    canvas.rotate(angle);
    canvas.drawGlyphRun(run, paint);
    canvas.restoreToCount(saved);
  });
}

}  // namespace qor::text
