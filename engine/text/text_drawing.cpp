#include "engine/text/text_drawing.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <memory>
#include <optional>
#include <vector>

#include "engine/compute/stroke_offset.h"
#include "engine/compute/stroke_paint.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/text/glyph_run.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/scale/image.h"
#include "engine/text/color_glyph_pictures.h"
#include "engine/text/font_variation_uri.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {

namespace {

struct OutlineSink {
  gfx::Path* path;
  float scale;
  glm::vec2 origin{0.0f, 0.0f};
  glm::vec2 p(float x, float y) const { return {origin.x + x * scale, origin.y - y * scale}; }
};

void moveTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  auto* s = static_cast<OutlineSink*>(data);
  s->path->moveTo(s->p(x, y));
}
void lineTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  auto* s = static_cast<OutlineSink*>(data);
  s->path->lineTo(s->p(x, y));
}
void quadTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
  auto* s = static_cast<OutlineSink*>(data);
  s->path->quadTo(s->p(cx, cy), s->p(x, y));
}
void cubicTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
             float y, void*) {
  auto* s = static_cast<OutlineSink*>(data);
  s->path->cubicTo(s->p(c1x, c1y), s->p(c2x, c2y), s->p(x, y));
}
void closePath(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) { static_cast<OutlineSink*>(data)->path->close(); }

hb_draw_funcs_t* drawFuncs() {
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, moveTo, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, lineTo, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, quadTo, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, cubicTo, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, closePath, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

// The outlines of single glyphs of a run's HarfBuzz font at the run's size.
class RunGlyphOutlines final : public gfx::GlyphOutlines {
 public:
  RunGlyphOutlines(hb_font_t* font, float scale) : font_(font), scale_(scale) {}
  gfx::Path outline(std::uint32_t glyph) const override {
    gfx::Path path;
    path.setFillRule(gfx::FillRule::Winding);
    OutlineSink sink{&path, scale_};
    hb_font_get_glyph_shape(font_, glyph, drawFuncs(), &sink);
    return path;
  }

 private:
  hb_font_t* font_;
  float scale_;
};

gfx::Color4f colorOf(const ShapedRun& run) {
  const auto& c = run.color.components;
  return {c.x, c.y, c.z, c.w};
}

}  // namespace

// A colour glyph (an embedded PNG) drawn into the glyph's box.
bool isColorGlyph(const ShapedRun& run, std::uint32_t glyph) {
  if (run.shapeData == nullptr || run.shapeData->font == nullptr) return false;
  hb_font_t* font = run.shapeData->font;
  if (!hb_ot_color_has_png(hb_font_get_face(font))) return false;
  hb_blob_t* png = hb_ot_color_glyph_reference_png(font, glyph);
  const bool picture = hb_blob_get_length(png) > 0;
  hb_blob_destroy(png);
  return picture;
}

bool drawColorGlyph(gfx::Canvas& canvas, const ShapedRun& run, std::uint32_t glyph, glm::vec2 origin, float scale,
                    ColorGlyphPictures* pictures) {
  hb_font_t* font = run.shapeData->font;
  hb_blob_t* png = hb_ot_color_glyph_reference_png(font, glyph);
  unsigned length = 0;
  const char* data = hb_blob_get_data(png, &length);
  bool drawn = false;
  hb_glyph_extents_t extents{};
  if (length > 0 && hb_font_get_glyph_extents(font, glyph, &extents)) {
    const float left = origin.x + float(extents.x_bearing) * scale;
    const float top = origin.y - float(extents.y_bearing) * scale;
    const gfx::Rect dst{left, top, left + float(extents.width) * scale, top - float(extents.height) * scale};
    // A picture wholly outside the clip shows nothing (nor does it in a
    // layer, which the clip bounds): it is not decoded, which in a long
    // text of emoji was most of an export's time.
    const gfx::Rect device = canvas.getTotalMatrix().mapRect(dst.sorted());
    const gfx::Rect clip = canvas.getDeviceClipBounds();
    if (device.right < clip.left || device.left > clip.right || device.bottom < clip.top || device.top > clip.bottom) {
      drawn = true;
    } else {
      const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(data), length);
      ColorGlyphPictures once;
      if (auto image = (pictures != nullptr ? *pictures : once).pictureOf(font, glyph, file)) {
        const gfx::Rect src{0, 0, float(image->width()), float(image->height())};
        canvas.drawImageRect(image, src, dst, gfx::SamplingOptions::linear());
        drawn = true;
      }
    }
  }
  hb_blob_destroy(png);
  return drawn;
}

gfx::Path glyphOutline(const ShapedRun& run, std::uint32_t glyph) {
  gfx::Path path;
  const float scale = harfbuzz::glyphScaleOf(run);
  if (scale <= 0.0f) return path;
  OutlineSink sink{&path, scale};
  hb_font_get_glyph_shape(run.shapeData->font, glyph, drawFuncs(), &sink);
  path.setFillRule(gfx::FillRule::Winding);
  return path;
}

gfx::Path glyphOutlineInFontUnits(const ShapedRun& run, std::uint32_t glyph) {
  gfx::Path path;
  if (run.shapeData == nullptr || run.shapeData->font == nullptr) return path;
  OutlineSink sink{&path, 1.0f};
  hb_font_get_glyph_shape(run.shapeData->font, glyph, drawFuncs(), &sink);
  path.setFillRule(gfx::FillRule::Winding);
  return path;
}

gfx::Path plainTextOutline(const TextShapeData& font, float fontSize, std::string_view text, float* advance) {
  gfx::Path path;
  path.setFillRule(gfx::FillRule::Winding);
  if (advance != nullptr) *advance = 0.0f;
  int scaleX = 0, scaleY = 0;
  if (font.font == nullptr || text.empty() || !(fontSize > 0.0f)) return path;
  hb_font_get_scale(font.font, &scaleX, &scaleY);
  if (scaleX <= 0) return path;
  const float scale = fontSize / float(scaleX);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font.font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  float pen = 0.0f;
  for (unsigned i = 0; i < count; ++i) {
    OutlineSink sink{&path, scale, {pen + float(positions[i].x_offset) * scale, -float(positions[i].y_offset) * scale}};
    hb_font_get_glyph_shape(font.font, infos[i].codepoint, drawFuncs(), &sink);
    pen += float(positions[i].x_advance) * scale;
  }
  hb_buffer_destroy(buffer);
  if (advance != nullptr) *advance = pen;
  return path;
}

bool isDrawableGlyph(const std::string& text, const TextLine* line, std::uint32_t cluster) {
  if (cluster >= text.size()) return false;
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  // Control characters (tab and line feed among them, and the C1 controls
  // with U+0085 NEXT LINE) have no ink.
  if (byte(cluster) < 0x20 || (byte(cluster) == 0xC2 && byte(cluster + 1) >= 0x80 && byte(cluster + 1) <= 0x9F)) {
    return false;
  }
  // U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR, which a fallback
  // font may have a picture for.
  if (byte(cluster) == 0xE2 && byte(cluster + 1) == 0x80 && (byte(cluster + 2) == 0xA8 || byte(cluster + 2) == 0xA9)) {
    return false;
  }
  // The trimmed whitespace at the end of a line.
  if (line != nullptr && line->hasTrailingWhitespace && line->trailingWhitespaceCount >= 1 &&
      std::int64_t(cluster) >= std::max<std::int64_t>(line->textStart, line->textEnd - line->trailingWhitespaceCount)) {
    return false;
  }
  return true;
}

gfx::GlyphRunFont glyphRunFontOf(const ShapedRun& run) {
  gfx::GlyphRunFont font;
  font.uri = run.shapeData->fontUri;
  font.data = run.shapeData->fontData;
  font.size = run.shapeData->fontDataSize;
  const FontVariationUri parsed = parseFontVariationUri(run.shapeData->fontUri);
  if (parsed.weight) font.variations.emplace_back(HB_TAG('w', 'g', 'h', 't'), float(*parsed.weight));
  if (parsed.italic) font.variations.emplace_back(HB_TAG('i', 't', 'a', 'l'), *parsed.italic ? 1.0f : 0.0f);
  return font;
}

namespace {

// Draws glyphs [first, end) of the run, all drawable, as one glyph run.
void drawGlyphSpan(gfx::Canvas& canvas, const ShapedTextBlock& block, const ShapedRun& run, std::size_t first,
                   std::size_t end, glm::vec2 origin, float scale, const gfx::GlyphRunFont& font,
                   const gfx::Paint& paint) {
  std::vector<glm::vec2> positions;
  positions.reserve(end - first);
  // The characters the glyphs show: from the first of their clusters to
  // the next cluster of the run after the last (the run's end otherwise).
  std::uint32_t low = run.clusters[first], high = low;
  for (std::size_t g = first; g < end; ++g) {
    positions.push_back({origin.x + run.positions[g].x, origin.y - run.positions[g].y});
    low = std::min(low, run.clusters[g]);
    high = std::max(high, run.clusters[g]);
  }
  std::uint32_t textEnd = std::uint32_t(std::clamp<std::int64_t>(run.end, 0, std::int64_t(block.text.size())));
  for (const std::uint32_t c : run.clusters) {
    if (c > high && c < textEnd) textEnd = c;
  }
  textEnd = std::max(textEnd, std::min<std::uint32_t>(high + 1, std::uint32_t(block.text.size())));
  // Whole characters only.
  while (textEnd < block.text.size() && (static_cast<unsigned char>(block.text[textEnd]) & 0xC0) == 0x80) ++textEnd;
  std::vector<std::uint32_t> clusters;
  clusters.reserve(end - first);
  for (std::size_t g = first; g < end; ++g) clusters.push_back(run.clusters[g] - low);
  gfx::GlyphRun glyphRun;
  glyphRun.font = &font;
  glyphRun.fontSize = run.fontSize;
  glyphRun.glyphs = std::span<const std::uint32_t>(run.glyphs).subspan(first, end - first);
  glyphRun.positions = positions;
  glyphRun.clusters = clusters;
  glyphRun.text = std::string_view(block.text).substr(low, textEnd - low);
  // Canvases take the outlines of single glyphs (or their union) as they
  // need them.
  const RunGlyphOutlines outlines(run.shapeData->font, scale);
  glyphRun.glyphOutlines = &outlines;
  canvas.drawGlyphRun(glyphRun, paint);
}

// The glyph outlines of the run stroked: on the outlines, or clipped to
// their inside or outside (colour glyphs have no outline to stroke).
void strokeGlyphs(gfx::Canvas& canvas, const ShapedTextBlock& block, const ShapedRun& run, const TextLine& line,
                  glm::vec2 origin, float scale, const TextDrawOptions& options, std::size_t first, std::size_t end) {
  gfx::Path outlines;
  outlines.setFillRule(gfx::FillRule::Winding);
  for (std::size_t g = first; g < end && g < run.glyphs.size() && g < run.positions.size() && g < run.clusters.size(); ++g) {
    if (!isDrawableGlyph(block.text, &line, run.clusters[g])) continue;
    OutlineSink sink{&outlines, scale, {origin.x + run.positions[g].x, origin.y - run.positions[g].y}};
    hb_font_get_glyph_shape(run.shapeData->font, run.glyphs[g], drawFuncs(), &sink);
  }
  if (outlines.isEmpty()) return;
  const auto draw = [&] {
    if (options.strokeValue) {
      compute::drawStroke(canvas, outlines, *options.strokeValue, *options.stroke);
    } else {
      canvas.drawPath(outlines, *options.stroke);
    }
  };
  if (options.strokePosition == GlyphStrokePosition::Center ||
      (options.strokeValue && compute::usesOffsetDashing(outlines, *options.strokeValue))) {
    draw();
    return;
  }
  const int saved = canvas.save();
  canvas.clipPath(outlines,
                  options.strokePosition == GlyphStrokePosition::Inner ? gfx::ClipOp::Intersect : gfx::ClipOp::Difference,
                  true);
  draw();
  canvas.restoreToCount(saved);
}

// Everything a segment's glyphs, decorations and stroke can touch, in the
// space they are drawn in: each glyph's pen box (its advance, an em above
// the baseline and half an em below) joined with its ink, grown by half an
// em and the stroke's reach (its width times the miter limit). An opacity
// layer of that size holds the segment; one over the whole clip would clear
// and composite every pixel of the page for a caption.
gfx::Rect segmentLayerBounds(const ShapedRun& run, std::size_t first, std::size_t end, glm::vec2 runOrigin,
                             float scale, const TextDrawOptions& options) {
  const float em = std::isfinite(run.fontSize) ? std::abs(run.fontSize) : 0.0f;
  gfx::Rect box{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  const auto join = [&box](float left, float top, float right, float bottom) {
    box = {std::min(box.left, left), std::min(box.top, top), std::max(box.right, right), std::max(box.bottom, bottom)};
  };
  for (std::size_t g = first; g < end; ++g) {
    const glm::vec2 at{runOrigin.x + run.positions[g].x, runOrigin.y - run.positions[g].y};
    const float advance = g < run.advances.size() && std::isfinite(run.advances[g]) ? run.advances[g] : em;
    join(std::min(at.x, at.x + advance), at.y - em, std::max(at.x, at.x + advance), at.y + 0.5f * em);
    hb_glyph_extents_t ink{};
    if (hb_font_get_glyph_extents(run.shapeData->font, run.glyphs[g], &ink)) {
      const float x0 = at.x + float(ink.x_bearing) * scale;
      const float y0 = at.y - float(ink.y_bearing) * scale;
      const float x1 = x0 + float(ink.width) * scale;
      const float y1 = y0 - float(ink.height) * scale;
      join(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    }
  }
  const float stroke =
      options.stroke ? options.stroke->stroke().width * std::max(options.stroke->stroke().miterLimit, 1.0f) : 0.0f;
  const float grow = 0.5f * em + (std::isfinite(stroke) ? stroke : em);
  return {box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
}

}  // namespace

void drawShapedText(gfx::Canvas& canvas, const ShapedTextBlock& block, const gfx::Matrix& transform,
                    const TextDrawOptions& options) {
  const int saved = canvas.save();
  canvas.concat(transform);
  ColorGlyphPictures pictures;
  for (const TextLine& line : block.lines) {
    if (line.isHidden && !options.drawHiddenLines) continue;
    for (std::int32_t r = line.firstRun; r < line.endRun && r < std::int32_t(block.runs.size()); ++r) {
      const ShapedRun& run = block.runs[std::size_t(r)];
      const float scale = harfbuzz::glyphScaleOf(run);
      const std::size_t count = std::min({run.glyphs.size(), run.positions.size(), run.clusters.size()});
      if (scale <= 0.0f || count == 0) continue;
      hb_font_t* font = run.shapeData->font;
      const bool colorGlyphs = hb_ot_color_has_png(hb_font_get_face(font));
      // Frame space has y down; the layout's y grows upwards from the top.
      const float baseline = line.bounds.y + run.bounds.y - run.descender;
      const glm::vec2 runOrigin{line.bounds.x + run.bounds.x, -baseline};
      gfx::Paint paint(options.color      ? *options.color
                       : options.resolveColor ? options.resolveColor(run.color)
                                              : colorOf(run));
      paint.setAntiAlias(options.antiAlias);
      if (options.blendMode) paint.setBlendMode(*options.blendMode);
      const gfx::GlyphRunFont glyphFont = glyphRunFontOf(run);
      const std::vector<TextRunSegment> segments =
          options.segments ? options.segments(line, run, runOrigin) : std::vector<TextRunSegment>{{0, count, {}, true}};
      for (const TextRunSegment& segment : segments) {
        const std::size_t end = std::min(segment.end, count);
        if (segment.first >= end) continue;
        // The glyph extents are measured only for a layer they confine.
        std::optional<gfx::Rect> layerBounds;
        if (textSegmentLayerIsBounded(segment.look)) {
          layerBounds = segmentLayerBounds(run, segment.first, end, runOrigin, scale, options);
        }
        const TextSegmentScope scope =
            beginTextSegment(canvas, segment.look, layerBounds ? &*layerBounds : nullptr);
        // Consecutive drawable glyphs go to the canvas as one glyph run.
        std::size_t open = end;
        for (std::size_t g = segment.first; g <= end; ++g) {
          const bool drawable = g < end && isDrawableGlyph(block.text, &line, run.clusters[g]);
          const glm::vec2 at = g < end ? glm::vec2{runOrigin.x + run.positions[g].x, runOrigin.y - run.positions[g].y}
                                       : glm::vec2{};
          const bool colour =
              drawable && colorGlyphs && drawColorGlyph(canvas, run, run.glyphs[g], at, scale, &pictures);
          if (drawable && !colour) {
            if (open == end) open = g;
            continue;
          }
          if (open < end) drawGlyphSpan(canvas, block, run, open, g, runOrigin, scale, glyphFont, paint);
          open = end;
        }
        if (segment.decorations && !options.decorations.empty()) {
          drawTextDecorations(canvas, options.decorations, block, run, &line, runOrigin, paint);
        }
        if (options.stroke) strokeGlyphs(canvas, block, run, line, runOrigin, scale, options, segment.first, end);
        endTextSegment(canvas, segment.look, scope, paint.color());
      }
    }
  }
  canvas.restoreToCount(saved);
}

}  // namespace qor::text
