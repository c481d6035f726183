#include "engine/text/text_drawing.h"

#include <hb-ot.h>
#include <hb.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/gfx/canvas.h"
#include "engine/gfx/image.h"
#include "engine/gfx/paint.h"
#include "engine/gfx/path.h"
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

float scaleOf(const ShapedRun& run) {
  if (run.shapeData == nullptr || run.shapeData->font == nullptr) return 0.0f;
  int x = 0, y = 0;
  hb_font_get_scale(run.shapeData->font, &x, &y);
  return x > 0 ? run.fontSize / float(x) : 0.0f;
}

gfx::Color4f colorOf(const ShapedRun& run) {
  const auto& c = run.color.components;
  return {c.x, c.y, c.z, c.w};
}

// A colour glyph (an embedded PNG) drawn into the glyph's box.
bool drawColorGlyph(gfx::Canvas& canvas, const ShapedRun& run, std::uint32_t glyph, glm::vec2 origin, float scale) {
  hb_font_t* font = run.shapeData->font;
  hb_blob_t* png = hb_ot_color_glyph_reference_png(font, glyph);
  unsigned length = 0;
  const char* data = hb_blob_get_data(png, &length);
  bool drawn = false;
  hb_glyph_extents_t extents{};
  if (length > 0 && hb_font_get_glyph_extents(font, glyph, &extents)) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(length);
    std::memcpy(bytes->data(), data, length);
    if (auto image = gfx::Image::makeFromEncoded(bytes)) {
      const float left = origin.x + float(extents.x_bearing) * scale;
      const float top = origin.y - float(extents.y_bearing) * scale;
      const gfx::Rect dst{left, top, left + float(extents.width) * scale, top - float(extents.height) * scale};
      const gfx::Rect src{0, 0, float((*image)->width()), float((*image)->height())};
      canvas.drawImageRect(*image, src, dst, gfx::SamplingOptions::linear());
      drawn = true;
    }
  }
  hb_blob_destroy(png);
  return drawn;
}

}  // namespace

gfx::Path glyphOutline(const ShapedRun& run, std::uint32_t glyph) {
  gfx::Path path;
  const float scale = scaleOf(run);
  if (scale <= 0.0f) return path;
  OutlineSink sink{&path, scale};
  hb_font_get_glyph_shape(run.shapeData->font, glyph, drawFuncs(), &sink);
  path.setFillRule(gfx::FillRule::Winding);
  return path;
}

void drawShapedText(gfx::Canvas& canvas, const ShapedTextBlock& block, const gfx::Matrix& transform,
                    const TextDrawOptions& options) {
  const int saved = canvas.save();
  canvas.concat(transform);
  for (const ShapedLine& line : block.lines) {
    if (line.isHidden && !options.drawHiddenLines) continue;
    for (std::int32_t r = line.firstRun; r < line.endRun && r < std::int32_t(block.runs.size()); ++r) {
      const ShapedRun& run = block.runs[std::size_t(r)];
      const float scale = scaleOf(run);
      if (scale <= 0.0f || run.glyphs.empty()) continue;
      hb_font_t* font = run.shapeData->font;
      const bool colorGlyphs = hb_ot_color_has_png(hb_font_get_face(font));
      // Frame space has y down; the layout's y grows upwards from the top.
      const float baseline = line.bounds.y + run.bounds.y - run.descender;
      const glm::vec2 runOrigin{line.bounds.x + run.bounds.x, -baseline};
      gfx::Paint paint(options.color.value_or(colorOf(run)));
      paint.setAntiAlias(true);
      gfx::Path outlines;
      outlines.setFillRule(gfx::FillRule::Winding);
      for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
        // Control characters (line feeds among them) have no ink.
        const std::uint32_t cluster = run.clusters[g];
        if (cluster < block.text.size() && static_cast<unsigned char>(block.text[cluster]) < 32) continue;
        const glm::vec2 at{runOrigin.x + run.positions[g].x, runOrigin.y - run.positions[g].y};
        if (colorGlyphs && drawColorGlyph(canvas, run, run.glyphs[g], at, scale)) continue;
        OutlineSink sink{&outlines, scale, at};
        hb_font_get_glyph_shape(font, run.glyphs[g], drawFuncs(), &sink);
      }
      if (!outlines.isEmpty()) canvas.drawPath(outlines, paint);
    }
  }
  canvas.restoreToCount(saved);
}

}  // namespace qor::text
