#include "engine/gfx/cairo/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

#include "engine/gfx/cairo/document_resources.h"
#include "engine/gfx/cairo/path.h"
#include "engine/gfx/cairo/glyph_text.h"
#include "engine/gfx/cairo/oval_draw.h"
#include "engine/gfx/text/glyph_mask_cache.h"
#include "engine/gfx/text/glyph_run.h"
#include "engine/gfx/cairo/glyph_run_coverage.h"
#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/effects/image_filter.h"
#include "engine/gfx/shaders/image.h"
#include "engine/gfx/cairo/mask_scratch.h"
#include "engine/gfx/scale/mipmaps.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/pathops/effect.h"
#include "engine/gfx/shaders/shaded_rows.h"
#include "engine/gfx/shaders/shader.h"

namespace qor::gfx {

namespace {

struct IRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  IRect intersect(const IRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

IRect roundOut(double l, double t, double r, double b) {
  auto c = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
  return {c(std::floor(l)), c(std::floor(t)), c(std::ceil(r)), c(std::ceil(b))};
}

cairo_matrix_t toCairo(const Matrix& m) {
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, m[Matrix::kScaleX], m[Matrix::kSkewY], m[Matrix::kSkewX], m[Matrix::kScaleY],
                    m[Matrix::kTransX], m[Matrix::kTransY]);
  return cm;
}

bool isFinitePath(const Path& path) {
  return std::all_of(path.points().begin(), path.points().end(),
                     [](glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// The Cairo operator of a blend mode, when Cairo's operator changes only
// covered pixels in the same way (result = lerp(dst, blend, coverage)).
std::optional<cairo_operator_t> boundedOperator(BlendMode mode) {
  switch (mode) {
    case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Src: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::Dst: return CAIRO_OPERATOR_DEST;
    case BlendMode::SrcOver: return CAIRO_OPERATOR_OVER;
    case BlendMode::DstOver: return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::SrcATop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::DstOut: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::Xor: return CAIRO_OPERATOR_XOR;
    case BlendMode::Plus: return CAIRO_OPERATOR_ADD;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Hue: return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    // Cairo clears outside the shape for these (unbounded operators), and
    // has no modulate.
    case BlendMode::SrcIn:
    case BlendMode::DstIn:
    case BlendMode::SrcOut:
    case BlendMode::DstATop:
    case BlendMode::Modulate: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<cairo_operator_t> operatorFor(const Blender* blender) {
  if (!blender) return CAIRO_OPERATOR_OVER;
  const auto mode = blender->asBlendMode();
  if (!mode) return std::nullopt;
  return boundedOperator(*mode);
}

// A premultiplied colour from the layer's pixel word.
Color4f fromWord(std::uint32_t w) {
  return {((w >> 16) & 0xff) / 255.0f, ((w >> 8) & 0xff) / 255.0f, (w & 0xff) / 255.0f, (w >> 24) / 255.0f};
}

// The device extents of the clip.
IRect clipExtents(cairo_t* cr) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  double l, t, r, b;
  cairo_clip_extents(cr, &l, &t, &r, &b);
  cairo_restore(cr);
  return roundOut(l, t, r, b);
}

// Pixels per page unit at which a filtered layer of a document page is
// rasterised (filters work on pixels; a page has none of its own).
constexpr double kDocumentFilterScale = 2.0;

// An image surface over a filter's result, placed at its origin in device
// pixels; the surface owns the pixels (user data frees them with it).
cairo_surface_t* surfaceOwning(FilterResult&& filtered) {
  cairo_surface_t* s = cairo_image_surface_create_for_data(filtered.pixels.data(), CAIRO_FORMAT_ARGB32,
                                                           filtered.pixels.width(), filtered.pixels.height(),
                                                           int(filtered.pixels.rowBytes()));
  auto* keep = new Bitmap(std::move(filtered.pixels));
  static cairo_user_data_key_t filteredPixelsKey;
  cairo_surface_set_user_data(s, &filteredPixelsKey, keep, [](void* p) { delete static_cast<Bitmap*>(p); });
  cairo_surface_set_device_offset(s, -filtered.origin.x, -filtered.origin.y);
  return s;
}

// A filtered layer of a document page: the layer's recorded drawing
// rasterised over the clip at kDocumentFilterScale, run through the
// filter, and returned as an image pattern in device units; null when
// nothing remains.
cairo_pattern_t* filterDocumentLayer(cairo_pattern_t* layer, const IRect& clip, const ImageFilter& filter,
                                     const Matrix& ctm) {
  const double k = kDocumentFilterScale;
  const double w = std::ceil((clip.x1 - clip.x0) * k), h = std::ceil((clip.y1 - clip.y0) * k);
  if (clip.empty() || !(w >= 1.0 && h >= 1.0 && w <= CairoCanvas::kMaxSide && h <= CairoCanvas::kMaxSide)) {
    return nullptr;
  }
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(int(w), int(h)));
  if (!bitmap) return nullptr;
  cairo_surface_t* raster = cairo_image_surface_create_for_data(bitmap->data(), CAIRO_FORMAT_ARGB32, int(w), int(h),
                                                                int(bitmap->rowBytes()));
  cairo_t* rc = cairo_create(raster);
  cairo_scale(rc, k, k);
  cairo_translate(rc, -clip.x0, -clip.y0);
  cairo_set_source(rc, layer);
  cairo_paint(rc);
  cairo_destroy(rc);
  cairo_surface_flush(raster);
  cairo_surface_destroy(raster);
  // The raster's pixels are device pixels of a canvas k times finer.
  const glm::ivec2 origin{int(std::lround(clip.x0 * k)), int(std::lround(clip.y0 * k))};
  const FilterRect needed{origin.x, origin.y, origin.x + int(w), origin.y + int(h)};
  auto filtered = filter.filter(bitmap->pixmap(), origin, Matrix::scale(float(k), float(k)) * ctm, needed);
  if (!filtered || filtered->pixels.width() < 1 || filtered->pixels.height() < 1) return nullptr;
  cairo_surface_t* s = surfaceOwning(std::move(*filtered));
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(s);
  cairo_surface_destroy(s);
  cairo_matrix_t scale;
  cairo_matrix_init_scale(&scale, k, k);
  cairo_pattern_set_matrix(pattern, &scale);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  return pattern;
}

// A Cairo gradient for gradients Cairo draws the same way: linear and
// radial ones whose stops share one alpha (then interpolating premultiplied,
// as Cairo does, equals interpolating unpremultiplied). Null otherwise.
cairo_pattern_t* nativeGradient(const Shader& shader, const Matrix& ctm, float alpha) {
  const auto* g = dynamic_cast<const GradientShader*>(&shader);
  if (!g || (g->type() != GradientShader::Type::Linear && g->type() != GradientShader::Type::Radial)) return nullptr;
  const auto& colors = g->colors();
  if (!std::all_of(colors.begin(), colors.end(), [&](const Color4f& c) { return c.a == colors.front().a; })) {
    return nullptr;
  }
  const Matrix total = ctm * g->localMatrix();
  if (total.hasPerspective()) return nullptr;
  const auto inverse = total.invert();
  if (!inverse) return nullptr;
  cairo_pattern_t* p = nullptr;
  const glm::vec2 a = g->startPoint(), b = g->endPoint();
  if (g->type() == GradientShader::Type::Linear) {
    p = cairo_pattern_create_linear(a.x, a.y, b.x, b.y);
  } else {
    p = cairo_pattern_create_radial(a.x, a.y, 0, a.x, a.y, g->startRadius());
  }
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const Color4f& c = colors[i];
    cairo_pattern_add_color_stop_rgba(p, g->positions()[i], c.r, c.g, c.b, c.a * alpha);
  }
  switch (g->tileMode()) {
    case TileMode::Clamp: cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD); break;
    case TileMode::Repeat: cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT); break;
    case TileMode::Mirror: cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT); break;
    case TileMode::Decal: cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE); break;
  }
  // Pattern space from device space (the source is set under the identity).
  const cairo_matrix_t cm = toCairo(*inverse);
  cairo_pattern_set_matrix(p, &cm);
  return p;
}

// The bounds, in a picture's pixels, of what a draw covers, given the
// matrix from device space to them.
using DrawnInPicture = std::function<Rect(const Matrix& deviceToPicture)>;

// A Cairo surface pattern over an image shader's pixels (premultiplied
// BGRA, Cairo's own format), with the shader's tiling and filter. The
// surface keeps the image alive; on document pages it comes from `images`,
// one for all draws of the picture, and a clamped picture whose drawn area
// stays within it is not padded (Cairo would write a padded copy for each
// draw, larger than the picture where it is turned), and a JPEG file that a
// PDF holds as it is may lie on it in its stored orientation (the pattern
// turns it upright). Null for shaders of
// other kinds and for matrices Cairo cannot use.
cairo_pattern_t* nativeImage(const Shader& shader, const Matrix& ctm, CairoDocumentImages* images,
                             const DrawnInPicture& drawn) {
  const auto* s = dynamic_cast<const ImageShader*>(&shader);
  if (!s || s->tileX() != s->tileY()) return nullptr;
  const Bitmap* bitmap = s->image()->bitmap();
  if (!bitmap) return nullptr;
  Matrix total = ctm * s->localMatrix();
  if (total.hasPerspective()) return nullptr;
  if (s->sampling().mipmap == MipmapMode::Linear) {
    // Device pixels per image pixel, by area.
    const float scale = std::sqrt(std::abs(total[Matrix::kScaleX] * total[Matrix::kScaleY] -
                                           total[Matrix::kSkewX] * total[Matrix::kSkewY]));
    const Mipmaps* mipmaps = s->image()->mipmaps();
    if (const auto level = mipmaps ? mipmaps->levelFor(scale) : std::nullopt) {
      const Bitmap& reduced = mipmaps->level(*level);
      total = total * Matrix::scale(float(bitmap->width()) / float(reduced.width()),
                                    float(bitmap->height()) / float(reduced.height()));
      bitmap = &reduced;
    }
  }
  const auto inverse = total.invert();
  if (!inverse) return nullptr;
  const CairoPicture picture = images != nullptr ? images->pictureFor(s->image(), *bitmap)
                                                 : CairoPicture{makeImageSurface(s->image(), *bitmap), Matrix()};
  if (picture.surface == nullptr) return nullptr;
  cairo_pattern_t* p = cairo_pattern_create_for_surface(picture.surface);
  cairo_surface_destroy(picture.surface);
  const Rect inPicture = drawn(*inverse);
  constexpr float kSlack = 0.01f;  // picture pixels
  const bool within = inPicture.left >= -kSlack && inPicture.top >= -kSlack &&
                      inPicture.right <= float(bitmap->width()) + kSlack &&
                      inPicture.bottom <= float(bitmap->height()) + kSlack;
  switch (s->tileX()) {
    case TileMode::Clamp: cairo_pattern_set_extend(p, images != nullptr && within ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD); break;
    case TileMode::Repeat: cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT); break;
    case TileMode::Mirror: cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT); break;
    case TileMode::Decal: cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE); break;
  }
  cairo_pattern_set_filter(p, s->sampling().filter == FilterMode::Linear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  const cairo_matrix_t cm = toCairo(picture.toSurface * *inverse);
  cairo_pattern_set_matrix(p, &cm);
  return p;
}

// The paint's colour when it paints one (no shader, or a shader of one
// colour), with its alpha, each channel within 0 to 1 (NaN as 0).
std::optional<Color4f> solidColorOf(const Paint& paint) {
  std::optional<Color4f> solid;
  if (!paint.shader()) {
    solid = paint.effectiveColor();
  } else if (auto c = paint.shader()->asSolidColor()) {
    solid = Color4f{c->r, c->g, c->b, c->a * paint.alphaf()};
  }
  if (!solid) return solid;
  auto unit = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
  return Color4f{unit(solid->r), unit(solid->g), unit(solid->b), unit(solid->a)};
}

// Sets `m` as the context's matrix; false when it cannot be used (singular
// or not finite).
bool applyMatrix(cairo_t* cr, const Matrix& m) {
  if (!m.isFinite() || !m.invert() || m.hasPerspective()) return false;
  const cairo_matrix_t cm = toCairo(m);
  cairo_set_matrix(cr, &cm);
  return true;
}

// The outline a path draw puts down: the path through the paint's path
// effect, a stroke and fill made one area, and under perspective the
// outline mapped to device space (a stroke outlined first). Nothing when the
// draw puts down nothing.
struct PreparedPath {
  Path path;
  bool stroke = false;
  bool hairline = false;
  bool devicePath = false;
};

std::optional<PreparedPath> preparePath(const Path& path, const Paint& paint, const Matrix& m) {
  PreparedPath out{path};
  if (paint.pathEffect()) {
    if (auto filtered = paint.pathEffect()->filterPath(out.path, std::max(m.maxScale(), 1.0f))) {
      out.path = std::move(*filtered);
    }
  }
  const StrokeStyle& stroke = paint.stroke();
  out.stroke = paint.style() == Paint::Style::Stroke;
  if (paint.style() == Paint::Style::StrokeAndFill && stroke.width > 0) {
    // One area, so that translucent paints do not blend twice where the
    // stroke overlaps the fill.
    if (auto s = strokeToFill(out.path, stroke, std::max(m.maxScale(), 1.0f))) {
      if (auto u = pathOp(out.path, *s, PathOp::Union, std::max(m.maxScale(), 1.0f))) out.path = std::move(*u);
    }
  }
  out.hairline = out.stroke && !(stroke.width > 0);
  if (out.stroke && !out.hairline && !std::isfinite(stroke.width)) return std::nullopt;
  if (m.hasPerspective()) {
    // Cairo has no perspective: stroke in user space, then map the outline.
    if (out.stroke && !out.hairline) {
      auto s = strokeToFill(out.path, stroke);
      if (!s) return std::nullopt;
      out.path = std::move(*s);
      out.stroke = false;
    }
    out.path = m.mapPath(out.path);
    out.devicePath = true;
  }
  return out;
}

// What a path draw puts down once its source is set: the outline in user
// space (in device space when `devicePath`), filled or stroked.
struct ShapeGeometry {
  const Path& path;
  const Matrix& matrix;
  bool devicePath;
  bool stroke;
  bool hairline;
  const StrokeStyle& style;
  cairo_antialias_t antialias;
  // The same draw as an oval in device pixels, where it is one.
  std::optional<OvalShape> oval;

  // The antialiasing, the matrix and the path.
  void emit(cairo_t* cr) const {
    cairo_set_antialias(cr, antialias);
    if (devicePath) {
      cairo_identity_matrix(cr);
    } else {
      applyMatrix(cr, matrix);
    }
    emitCairoPath(cr, path);
  }

  void draw(cairo_t* cr) const {
    emit(cr);
    if (!stroke) {
      cairo_set_fill_rule(cr, path.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      cairo_identity_matrix(cr);
      cairo_fill(cr);
      return;
    }
    cairo_set_line_cap(cr, style.cap == StrokeCap::Round    ? CAIRO_LINE_CAP_ROUND
                           : style.cap == StrokeCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                            : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, style.join == StrokeJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                            : style.join == StrokeJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                              : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, std::max(1.0f, style.miterLimit));
    if (hairline) {
      // One device pixel whatever the matrix.
      cairo_identity_matrix(cr);
      cairo_set_line_width(cr, 1.0);
    } else {
      cairo_set_line_width(cr, style.width);
    }
    cairo_stroke(cr);
    cairo_identity_matrix(cr);
  }

  // The bounds of what a fill covers under `deviceToOther` (of its outline
  // mapped there, which for a picture's own rectangle are the picture's);
  // those of its device extents for a stroke.
  Rect boundsUnder(const Matrix& deviceToOther) const {
    if (stroke) return deviceToOther.mapRect(deviceBounds());
    return (devicePath ? deviceToOther : deviceToOther * matrix).mapPath(path).bounds();
  }

  // The device extents of what the draw covers, strokes grown by their
  // width and miters.
  Rect deviceBounds() const {
    const Rect b = path.bounds();
    const float grow = stroke ? (hairline ? 1.0f : style.width * std::max(style.miterLimit, 1.0f)) : 0.0f;
    const Rect grown{b.left - grow, b.top - grow, b.right + grow, b.bottom + grow};
    return devicePath ? grown : matrix.mapRect(grown);
  }

  // The draw with the context's source, through a coverage mask of the
  // shape made first. On image targets Cairo composites a pattern source
  // (pictures, gradients) row by row along a shape's spans, each row a
  // composite of its own; a mask puts the same pixels down in one
  // composite. The mask's bytes come from `scratch`, cleared over the
  // mask's rectangle only. Falls back to the direct draw when the mask
  // cannot be made.
  void drawThroughMask(cairo_t* cr, int canvasWidth, int canvasHeight, MaskScratch& scratch) const {
    const Rect db = deviceBounds();
    const IRect r = clipExtents(cr)
                        .intersect({0, 0, canvasWidth, canvasHeight})
                        .intersect(roundOut(db.left - 1, db.top - 1, db.right + 1, db.bottom + 1));
    if (r.empty()) return;
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    std::uint8_t* bytes = stride > 0 ? scratch.cleared(std::size_t(stride), h) : nullptr;
    cairo_surface_t* mask =
        bytes ? cairo_image_surface_create_for_data(bytes, CAIRO_FORMAT_A8, w, h, stride) : nullptr;
    if (!mask || cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
      if (mask) cairo_surface_destroy(mask);
      draw(cr);
      return;
    }
    cairo_surface_set_device_offset(mask, -r.x0, -r.y0);
    if (oval) {
      writeOvalCoverage(*oval, {r.x0, r.y0, r.x1, r.y1}, bytes, std::size_t(stride));
      cairo_surface_mark_dirty(mask);
    } else {
      cairo_t* coverage = cairo_create(mask);
      draw(coverage);
      cairo_destroy(coverage);
    }
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask, 0, 0);
    // Nothing may keep the scratch bytes past this draw.
    cairo_surface_finish(mask);
    cairo_surface_destroy(mask);
  }
};

// The geometry that draws `prepared` with `paint` under `m`: an antialiased
// plain shape that is an oval on the device draws as one.
ShapeGeometry shapeGeometryOf(const PreparedPath& prepared, const Paint& paint, const Matrix& m) {
  std::optional<OvalShape> oval;
  if (paint.isAntiAlias() && !prepared.devicePath && !prepared.hairline) {
    oval = deviceOval(prepared.path, m, prepared.stroke ? &paint.stroke() : nullptr);
  }
  return ShapeGeometry{prepared.path,     m,
                       prepared.devicePath, prepared.stroke,
                       prepared.hairline, paint.stroke(),
                       paint.isAntiAlias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE,
                       oval};
}

// Paints the set source at `alpha` through a clip to the shape's fill.
void paintThroughShapeClip(cairo_t* cr, const ShapeGeometry& shape, float alpha) {
  cairo_save(cr);
  shape.emit(cr);
  cairo_set_fill_rule(cr,
                      shape.path.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
  cairo_identity_matrix(cr);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

// The pixels a shaded draw can touch: the clip's extents within the canvas,
// cut to the shape's extents.
IRect shadedExtents(cairo_t* cr, const ShapeGeometry& shape, int width, int height) {
  const Rect db = shape.deviceBounds();
  return clipExtents(cr)
      .intersect({0, 0, width, height})
      .intersect(roundOut(db.left - 1, db.top - 1, db.right + 1, db.bottom + 1));
}

}  // namespace

struct CairoCanvas::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // One entry per save: the layer's paint for layers, nothing for plain saves.
  std::vector<std::optional<Paint>> saves;
  // The document's, or made on the first draw onto a document surface that
  // needs it.
  std::shared_ptr<CairoDocumentResources> document;
  // The bytes of the coverage masks pattern sources are drawn through.
  MaskScratch masks;

  CairoDocumentResources& documentResources() {
    if (!document) document = std::make_shared<CairoDocumentResources>();
    return *document;
  }

  ~Impl() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }

  // Sets `m` as Cairo's matrix; false when it cannot be used (singular or
  // not finite).
  bool setMatrix(const Matrix& m) { return applyMatrix(cr, m); }

  // The pictures of the document for pages; none for raster surfaces.
  // A solid colour as the surface writes it: a PDF page keeps its plain
  // colours apart from the keys of its ink colours.
  Color4f drawnColor(const Color4f& color) {
    return document && document->colors ? document->colors->plain(color) : color;
  }

  CairoDocumentImages* documentImages() {
    return cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ? &documentResources().images : nullptr;
  }

  // Rasterises `shader` (times `alpha`) over the device rectangle `r` into
  // a new image surface.
  cairo_surface_t* shade(const Shader& shader, const Matrix& inverse, float alpha, const IRect& r) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.x1 - r.x0, r.y1 - r.y0);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    auto rows = [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y - r.y0) * stride);
        shadeRow(shader, inverse, alpha, y, r.x0, r.x1, row);
      }
    };
    // Large areas are shaded by several threads, each on its own rows
    // (shaders are immutable; kernels and colour lookups must be safe to
    // call concurrently).
    const std::int64_t area = std::int64_t(r.x1 - r.x0) * (r.y1 - r.y0);
    const int threads = area < 65536 ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    if (threads == 1) {
      rows(r.y0, r.y1);
    } else {
      std::vector<std::jthread> workers;
      const int band = (r.y1 - r.y0 + threads - 1) / threads;
      for (int y = r.y0; y < r.y1; y += band) workers.emplace_back(rows, y, std::min(r.y1, y + band));
    }
    cairo_surface_mark_dirty(s);
    return s;
  }

  // Blends per pixel: every device pixel that `drawCoverage` covers (and
  // the clip lets through) becomes lerp(dst, blend(src, dst), coverage),
  // with src from `source`. Used for the blenders Cairo has no bounded
  // operator for.
  void composite(const std::function<void()>& drawCoverage, const std::function<Color4f(int, int)>& source,
                 const Blender& blender) {
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    drawCoverage();
    cairo_pattern_t* pattern = cairo_pop_group(cr);
    cairo_surface_t* mask = nullptr;
    if (cairo_pattern_get_surface(pattern, &mask) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(mask) != CAIRO_SURFACE_TYPE_IMAGE) {
      cairo_pattern_destroy(pattern);
      return;
    }
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_surface_flush(target);
    cairo_surface_flush(mask);
    double mox, moy, tox, toy;
    cairo_surface_get_device_offset(mask, &mox, &moy);
    cairo_surface_get_device_offset(target, &tox, &toy);
    const int mw = cairo_image_surface_get_width(mask), mh = cairo_image_surface_get_height(mask);
    const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    const unsigned char* mdata = cairo_image_surface_get_data(mask);
    unsigned char* tdata = cairo_image_surface_get_data(target);
    const int mstride = cairo_image_surface_get_stride(mask), tstride = cairo_image_surface_get_stride(target);
    const cairo_format_t mformat = cairo_image_surface_get_format(mask);
    if (!mdata || !tdata) {
      cairo_pattern_destroy(pattern);
      return;
    }
    for (int my = 0; my < mh; ++my) {
      const int dy = my - int(moy);  // device row
      const int ty = dy + int(toy);
      if (ty < 0 || ty >= th) continue;
      for (int mx = 0; mx < mw; ++mx) {
        const unsigned cov = mformat == CAIRO_FORMAT_A8 ? mdata[std::size_t(my) * mstride + mx]
                                                        : reinterpret_cast<const std::uint32_t*>(mdata + std::size_t(my) * mstride)[mx] >> 24;
        if (cov == 0) continue;
        const int dx = mx - int(mox);
        const int tx = dx + int(tox);
        if (tx < 0 || tx >= tw) continue;
        auto* px = reinterpret_cast<std::uint32_t*>(tdata + std::size_t(ty) * tstride) + tx;
        const Color4f dst = fromWord(*px);
        const Color4f b = blender.blend(source(dx, dy), dst);
        const float c = cov / 255.0f;
        *px = premultipliedWord({dst.r + (b.r - dst.r) * c, dst.g + (b.g - dst.g) * c, dst.b + (b.b - dst.b) * c,
                      dst.a + (b.a - dst.a) * c});
      }
    }
    cairo_surface_mark_dirty(target);
    cairo_pattern_destroy(pattern);
  }
};

std::unique_ptr<CairoCanvas> CairoCanvas::make(const Pixmap& pixels) {
  const ImageInfo& info = pixels.info();
  if (!pixels.addr() || info.colorType != ColorType::BGRA8888 || info.alphaType != AlphaType::Premul) return nullptr;
  if (info.width <= 0 || info.height <= 0 || info.width > kMaxSide || info.height > kMaxSide) return nullptr;
  if (pixels.rowBytes() < info.minRowBytes() || pixels.rowBytes() % 4 != 0 || pixels.rowBytes() > std::size_t(INT32_MAX) ||
      reinterpret_cast<std::uintptr_t>(pixels.addr()) % 4 != 0) {
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels.writableAddr()),
                                                      CAIRO_FORMAT_ARGB32, info.width, info.height, int(pixels.rowBytes()));
  if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  impl->cr = cairo_create(impl->surface);
  if (cairo_status(impl->cr) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_set_antialias(impl->cr, CAIRO_ANTIALIAS_NONE);
  return std::unique_ptr<CairoCanvas>(new CairoCanvas(info.width, info.height, std::move(impl)));
}

std::unique_ptr<CairoCanvas> CairoCanvas::makeForSurface(cairo_surface_t* surface, int width, int height,
                                                         std::shared_ptr<CairoDocumentResources> document) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || width <= 0 || height <= 0) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->document = std::move(document);
  impl->surface = cairo_surface_reference(surface);
  impl->cr = cairo_create(surface);
  if (cairo_status(impl->cr) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_set_antialias(impl->cr, CAIRO_ANTIALIAS_NONE);
  return std::unique_ptr<CairoCanvas>(new CairoCanvas(width, height, std::move(impl)));
}

CairoCanvas::CairoCanvas(int width, int height, std::unique_ptr<Impl> impl)
    : Canvas(width, height), impl_(std::move(impl)) {}

CairoCanvas::~CairoCanvas() {
  // Layers still open are dropped; saved states unwound.
  restoreToCount(1);
  flush();
}

void CairoCanvas::flush() { cairo_surface_flush(impl_->surface); }

DocumentColors* CairoCanvas::documentColors() {
  return impl_->document ? impl_->document->colors.get() : nullptr;
}

void CairoCanvas::onSave() {
  cairo_save(impl_->cr);
  impl_->saves.emplace_back();
}

void CairoCanvas::onSaveLayer(const SaveLayerRec& rec) {
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  const Rect clip = getDeviceClipBounds();
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, clip.left, clip.top, std::max(0.0f, clip.width()), std::max(0.0f, clip.height()));
  cairo_clip(cr);
  cairo_push_group(cr);
  impl_->saves.emplace_back(rec.paint ? *rec.paint : Paint());
}

void CairoCanvas::onRestore(bool layer) {
  cairo_t* cr = impl_->cr;
  if (impl_->saves.empty()) return;
  std::optional<Paint> paint = std::move(impl_->saves.back());
  impl_->saves.pop_back();
  if (!layer || !paint) {
    cairo_restore(cr);
    return;
  }
  cairo_pattern_t* pattern = cairo_pop_group(cr);
  cairo_identity_matrix(cr);
  cairo_surface_t* layerSurface = nullptr;
  cairo_pattern_get_surface(pattern, &layerSurface);
  // The image filter works on the layer's pixels in device space.
  if (paint->imageFilter() && layerSurface && cairo_surface_get_type(layerSurface) == CAIRO_SURFACE_TYPE_IMAGE) {
    double ox, oy;
    cairo_surface_get_device_offset(layerSurface, &ox, &oy);
    cairo_surface_flush(layerSurface);
    const int w = cairo_image_surface_get_width(layerSurface), h = cairo_image_surface_get_height(layerSurface);
    const Pixmap src(ImageInfo::makeN32Premul(w, h), cairo_image_surface_get_data(layerSurface),
                     std::size_t(cairo_image_surface_get_stride(layerSurface)));
    const IRect clip = clipExtents(cr);
    const FilterRect out{clip.x0, clip.y0, clip.x1, clip.y1};
    auto filtered = paint->imageFilter()->filter(src, {-int(ox), -int(oy)}, getTotalMatrix(), out);
    cairo_pattern_destroy(pattern);
    pattern = nullptr;
    layerSurface = nullptr;
    if (filtered) {
      cairo_surface_t* s = surfaceOwning(std::move(*filtered));
      pattern = cairo_pattern_create_for_surface(s);
      layerSurface = s;
      cairo_surface_destroy(s);
    }
  } else if (paint->imageFilter() && layerSurface) {
    // A document page: the filter's pixels go onto the page as an image.
    cairo_pattern_t* filtered = filterDocumentLayer(pattern, clipExtents(cr), *paint->imageFilter(), getTotalMatrix());
    cairo_pattern_destroy(pattern);
    pattern = filtered;
    layerSurface = nullptr;
  }
  if (pattern) {
    const float alpha = std::clamp(paint->alphaf(), 0.0f, 1.0f);
    auto op = operatorFor(paint->blender().get());
    if (!op && cairo_surface_get_type(cairo_get_group_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE) op = CAIRO_OPERATOR_OVER;
    if (op) {
      cairo_set_operator(cr, *op);
      cairo_set_source(cr, pattern);
      cairo_paint_with_alpha(cr, alpha);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    } else if (layerSurface) {
      cairo_surface_flush(layerSurface);
      double ox, oy;
      cairo_surface_get_device_offset(layerSurface, &ox, &oy);
      const int w = cairo_image_surface_get_width(layerSurface), h = cairo_image_surface_get_height(layerSurface);
      const unsigned char* data = cairo_image_surface_get_data(layerSurface);
      const int stride = cairo_image_surface_get_stride(layerSurface);
      impl_->composite([&] { cairo_paint(cr); },
                       [&](int x, int y) {
                         const int lx = x + int(ox), ly = y + int(oy);
                         if (lx < 0 || ly < 0 || lx >= w || ly >= h) return Color4f{};
                         Color4f c = fromWord(reinterpret_cast<const std::uint32_t*>(data + std::size_t(ly) * stride)[lx]);
                         return Color4f{c.r * alpha, c.g * alpha, c.b * alpha, c.a * alpha};
                       },
                       *paint->blender());
    }
    cairo_pattern_destroy(pattern);
  }
  cairo_restore(cr);
}

void CairoCanvas::onClipPath(const Path& path, ClipOp op, bool antiAlias) {
  cairo_t* cr = impl_->cr;
  cairo_set_antialias(cr, antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  const Matrix& m = getTotalMatrix();
  Path device = path;
  bool usable = isFinitePath(path) && m.isFinite() && m.invert().has_value();
  if (usable && op == ClipOp::Difference && path.fillRule() == FillRule::Winding) {
    // Outside the shape is the even-odd complement of its simplified area.
    if (auto s = simplifyPath(path, m.maxScale())) {
      device = *s;
    } else {
      usable = false;
    }
  }
  if (usable && m.hasPerspective()) {
    device = m.mapPath(device);
    cairo_identity_matrix(cr);
  } else if (usable) {
    impl_->setMatrix(m);
  }
  cairo_new_path(cr);
  if (!usable) {
    // Nothing usable: an intersecting clip removes everything, a
    // difference clip removes nothing.
    if (op == ClipOp::Intersect) {
      cairo_identity_matrix(cr);
      cairo_rectangle(cr, 0, 0, 0, 0);
      cairo_clip(cr);
    }
    cairo_identity_matrix(cr);
    return;
  }
  emitCairoPath(cr, device);
  if (op == ClipOp::Difference) {
    // Add a rectangle around everything and clip even-odd.
    double l, t, r, b;
    cairo_path_extents(cr, &l, &t, &r, &b);
    // Enclose the path's own extents and the canvas, in the path's space.
    const auto inv = m.invert();
    const Rect canvasUser = inv ? inv->mapRect({-1, -1, float(width()) + 1, float(height()) + 1}) : Rect{};
    const double L = std::min<double>(l, canvasUser.left) - 1, T = std::min<double>(t, canvasUser.top) - 1;
    const double R = std::max<double>(r, canvasUser.right) + 1, B = std::max<double>(b, canvasUser.bottom) + 1;
    cairo_rectangle(cr, L, T, R - L, B - T);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  } else {
    cairo_set_fill_rule(cr, path.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  }
  cairo_clip(cr);
  cairo_identity_matrix(cr);
}

void CairoCanvas::onDrawPath(const Path& path, const Paint& paint) {
  if (isClipEmpty() || path.isEmpty() || !isFinitePath(path)) return;
  cairo_t* cr = impl_->cr;
  const Matrix m = getTotalMatrix();
  const auto inverse = m.invert();
  if (!m.isFinite() || !inverse) return;

  const std::optional<PreparedPath> prepared = preparePath(path, paint, m);
  if (!prepared) return;
  const bool strokeIt = prepared->stroke;
  const ShapeGeometry shape = shapeGeometryOf(*prepared, paint, m);
  const std::optional<OvalShape>& oval = shape.oval;

  // The source: one colour, or the shader rasterised over the pixels the
  // draw can touch.
  const Shader* shader = paint.shader().get();
  const std::optional<Color4f> solid = solidColorOf(paint);
  const float alpha = std::clamp(paint.alphaf(), 0.0f, 1.0f);

  auto op = operatorFor(paint.blender().get());
  if (!op && cairo_surface_get_type(cairo_get_group_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE) op = CAIRO_OPERATOR_OVER;
  if (!op) {
    const Color4f premul = solid ? solid->premul() : Color4f{};
    impl_->composite([&] { shape.draw(cr); },
                     [&](int x, int y) {
                       if (solid) return premul;
                       Color4f c = shader->colorAt(inverse->mapPoint({x + 0.5f, y + 0.5f}));
                       return Color4f{c.r * alpha, c.g * alpha, c.b * alpha, c.a * alpha};
                     },
                     *paint.blender());
    return;
  }

  if (oval && solid && *op == CAIRO_OPERATOR_OVER && isClipDeviceRect()) {
    const Rect c = getDeviceClipBounds();
    if (drawOvalOnTarget(cr, *oval, {int(c.left), int(c.top), int(c.right), int(c.bottom)}, *solid)) return;
  }
  cairo_set_operator(cr, *op);
  cairo_surface_t* shaded = nullptr;
  cairo_pattern_t* gradient = shader && !solid ? nativeGradient(*shader, m, alpha) : nullptr;
  // Images draw from their pixels directly; a translucent paint then masks
  // a fill through a clip (strokes take the generic way).
  cairo_pattern_t* image = shader && !solid && !gradient && (alpha >= 1.0f || !strokeIt)
                               ? nativeImage(*shader, m, impl_->documentImages(),
                                             [&](const Matrix& toPicture) { return shape.boundsUnder(toPicture); })
                               : nullptr;
  if (solid) {
    const Color4f drawn = impl_->drawnColor(*solid);
    cairo_set_source_rgba(cr, drawn.r, drawn.g, drawn.b, drawn.a);
  } else if (gradient) {
    cairo_identity_matrix(cr);
    cairo_set_source(cr, gradient);
    cairo_pattern_destroy(gradient);
  } else if (image) {
    cairo_identity_matrix(cr);
    cairo_set_source(cr, image);
    cairo_pattern_destroy(image);
    if (alpha < 1.0f) {
      paintThroughShapeClip(cr, shape, alpha);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
      return;
    }
  } else {
    const IRect r = shadedExtents(cr, shape, width(), height());
    shaded = r.empty() ? nullptr : impl_->shade(*shader, *inverse, alpha, r);
    if (!shaded) {
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      return;
    }
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, shaded, r.x0, r.y0);
  }
  // Source and clear treat a shape's coverage as a lerp, which the
  // direct draw keeps.
  const bool masks = !solid && *op != CAIRO_OPERATOR_SOURCE && *op != CAIRO_OPERATOR_CLEAR &&
                     cairo_surface_get_type(cairo_get_group_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
  if (masks) {
    shape.drawThroughMask(cr, width(), height(), impl_->masks);
  } else {
    shape.draw(cr);
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  if (shaded) cairo_surface_destroy(shaded);
}

}  // namespace qor::gfx

namespace qor::gfx {

std::vector<std::string> CairoCanvas::unembeddedFonts() const {
  return impl_->document ? impl_->document->fonts.unembeddedFonts() : std::vector<std::string>{};
}

bool CairoCanvas::drawGlyphMasks(const GlyphRun& run, const Paint& paint, const Color4f& color) {
  cairo_t* cr = impl_->cr;
  const auto op = operatorFor(paint.blender().get());
  if (!op || !paint.isAntiAlias() || paint.style() != Paint::Style::Fill || paint.pathEffect()) return false;
  const IRect clip = clipExtents(cr).intersect({0, 0, width(), height()});
  auto coverage = glyphRunCoverage(run, getTotalMatrix(), PixelBounds{clip.x0, clip.y0, clip.x1, clip.y1},
                                   GlyphMaskCache::shared());
  if (!coverage) return false;
  if (coverage->bytes.empty()) return true;
  cairo_surface_t* mask = cairo_image_surface_create_for_data(coverage->bytes.data(), CAIRO_FORMAT_A8, coverage->width,
                                                              coverage->height, coverage->stride);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, *op);
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
  cairo_mask_surface(cr, mask, coverage->x, coverage->y);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
  return true;
}

void CairoCanvas::onDrawGlyphRun(const GlyphRun& run, const Paint& paint) {
  if (isClipEmpty()) return;
  cairo_t* cr = impl_->cr;
  const cairo_surface_type_t type = cairo_surface_get_type(impl_->surface);
  const bool document = type == CAIRO_SURFACE_TYPE_PDF || type == CAIRO_SURFACE_TYPE_SVG;
  const Matrix m = getTotalMatrix();
  const std::optional<Color4f> solid = solidColorOf(paint);
  // Raster text comes from the glyph masks where it can.
  if (!document && solid && drawGlyphMasks(run, paint, *solid)) return;
  // A run that gives only the outlines of its single glyphs is not written
  // when none of them has ink (as the text of blank glyphs would be). The
  // union of the outlines is made only where it is drawn.
  if (run.outlines == nullptr && !run.hasInk()) return;
  const auto op = operatorFor(paint.blender().get());
  const bool plain = document && run.font != nullptr && solid && op && paint.style() == Paint::Style::Fill &&
                     !paint.pathEffect() && !paint.imageFilter() && m.isFinite() && m.invert() && !m.hasPerspective();
  if (!plain) {
    onDrawPath(run.outlinePath(), paint);
    return;
  }
  cairo_save(cr);
  cairo_set_operator(cr, *op);
  const Color4f drawn = impl_->drawnColor(*solid);
  cairo_set_source_rgba(cr, drawn.r, drawn.g, drawn.b, drawn.a);
  impl_->setMatrix(m);
  const bool shown = impl_->documentResources().fonts.show(cr, run);
  cairo_restore(cr);
  if (!shown) onDrawPath(run.outlinePath(), paint);
}

}  // namespace qor::gfx
