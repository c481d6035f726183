#include "engine/gfx/cairo/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

#include "engine/gfx/cairo/device_extents.h"
#include "engine/gfx/cairo/document_operator.h"
#include "engine/gfx/cairo/document_resources.h"
#include "engine/gfx/cairo/filtered_layers.h"
#include "engine/gfx/cairo/fixed_point_reach.h"
#include "engine/gfx/cairo/native_sources.h"
#include "engine/gfx/cairo/shape_geometry.h"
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
#include "engine/utils/usable_cores.h"

namespace qor::gfx {

namespace {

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

bool nonSeparable(BlendMode mode) {
  return mode == BlendMode::Hue || mode == BlendMode::Saturation || mode == BlendMode::Color ||
         mode == BlendMode::Luminosity;
}

// The Cairo operator a draw onto `cr`'s target takes, or none where the
// canvas blends per pixel. Pixman's hue, saturation, colour and luminosity
// operators blend wrongly wherever a mask scales the source (a layer
// painted at an opacity below 1, an antialiased edge, a glyph's coverage):
// on raster targets those modes blend per pixel too. Documents keep them
// as their own blend modes.
std::optional<cairo_operator_t> operatorFor(const Blender* blender, cairo_t* cr) {
  if (!blender) return CAIRO_OPERATOR_OVER;
  const auto mode = blender->asBlendMode();
  if (!mode) return std::nullopt;
  if (nonSeparable(*mode) && cairo_surface_get_type(cairo_get_group_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE) {
    return std::nullopt;
  }
  return boundedOperator(*mode);
}

// A premultiplied colour from the layer's pixel word.
Color4f fromWord(std::uint32_t w) {
  return {((w >> 16) & 0xff) / 255.0f, ((w >> 8) & 0xff) / 255.0f, (w & 0xff) / 255.0f, (w >> 24) / 255.0f};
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
  DocumentOperator operators;

  CairoDocumentResources& documentResources() {
    if (!document) document = std::make_shared<CairoDocumentResources>();
    return *document;
  }

  ~Impl() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }

  // Sets the operator of a draw (document_operator.h).
  void setOperator(cairo_operator_t op) {
    operators.set(cr, op, cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_PDF);
  }

  // Sets `m` as Cairo's matrix; false when it cannot be used (singular or
  // not finite).
  bool setMatrix(const Matrix& m) { return cairo_draw::applyMatrix(cr, m); }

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
  cairo_surface_t* shade(const Shader& shader, const Matrix& inverse, float alpha, const cairo_draw::IRect& r) {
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
    // call concurrently), up to 4 and no more than the cores the process
    // may run on.
    const std::int64_t area = std::int64_t(r.x1 - r.x0) * (r.y1 - r.y0);
    const int threads = area < 65536 ? 1 : std::clamp(utils::usableCores(), 1, 4);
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

bool CairoCanvas::blends(const Blender& blender) const {
  const auto mode = blender.asBlendMode();
  switch (cairo_surface_get_type(impl_->surface)) {
    case CAIRO_SURFACE_TYPE_IMAGE: return true;
    // A PDF's blend modes are those of the blend mode blenders.
    case CAIRO_SURFACE_TYPE_PDF: return mode.has_value();
    // An SVG has none: Cairo would draw the whole page, text and all, as
    // one picture for it.
    default: return false;
  }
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
    const cairo_draw::IRect clip = cairo_draw::clipExtents(cr);
    const FilterRect out{clip.x0, clip.y0, clip.x1, clip.y1};
    auto filtered = paint->imageFilter()->filter(src, {-int(ox), -int(oy)}, getTotalMatrix(), out);
    cairo_pattern_destroy(pattern);
    pattern = nullptr;
    layerSurface = nullptr;
    if (filtered) {
      cairo_surface_t* s = cairo_draw::surfaceOwning(std::move(*filtered));
      pattern = cairo_pattern_create_for_surface(s);
      layerSurface = s;
      cairo_surface_destroy(s);
    }
  } else if (paint->imageFilter() && layerSurface) {
    // A document page: the filter's pixels go onto the page as an image.
    cairo_pattern_t* filtered =
        cairo_draw::filterDocumentLayer(pattern, cairo_draw::clipExtents(cr), *paint->imageFilter(), getTotalMatrix());
    cairo_pattern_destroy(pattern);
    pattern = filtered;
    layerSurface = nullptr;
  }
  if (pattern) {
    const float alpha = std::clamp(paint->alphaf(), 0.0f, 1.0f);
    auto op = operatorFor(paint->blender().get(), cr);
    if (!op && cairo_surface_get_type(cairo_get_group_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE) op = CAIRO_OPERATOR_OVER;
    if (op) {
      impl_->setOperator(*op);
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
  // Cut to what Cairo holds first (into a device path), so that the
  // simplified area and the rectangle around it stay within it too.
  bool inDeviceSpace = false;
  if (usable && !m.hasPerspective()) {
    usable = cairo_draw::fitToFixedPointReach(device, m, 0, true, width(), height(), inDeviceSpace);
  }
  if (usable && op == ClipOp::Difference && path.fillRule() == FillRule::Winding) {
    // Outside the shape is the even-odd complement of its simplified area.
    if (auto s = simplifyPath(device, inDeviceSpace ? 1.0f : m.maxScale())) {
      device = *s;
    } else {
      usable = false;
    }
  }
  if (usable && m.hasPerspective()) {
    device = m.mapPath(device);
    usable = cairo_draw::fitToFixedPointReach(device, Matrix(), 0, true, width(), height(), inDeviceSpace);
    inDeviceSpace = true;
  }
  if (usable && inDeviceSpace) {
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
    // Enclose the path's own extents and the canvas, in the path's space
    // (the device's for a device path).
    const Rect canvas{-1, -1, float(width()) + 1, float(height()) + 1};
    const auto inv = m.invert();
    const Rect canvasHere = inDeviceSpace ? canvas : inv ? inv->mapRect(canvas) : Rect{};
    const double L = std::min<double>(l, canvasHere.left) - 1, T = std::min<double>(t, canvasHere.top) - 1;
    const double R = std::max<double>(r, canvasHere.right) + 1, B = std::max<double>(b, canvasHere.bottom) + 1;
    cairo_rectangle(cr, L, T, R - L, B - T);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  } else {
    cairo_set_fill_rule(cr, path.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  }
  cairo_clip(cr);
  cairo_identity_matrix(cr);
}

void CairoCanvas::onDrawImagePart(const std::shared_ptr<const Image>& image, const PicturePart& part,
                                  const SamplingOptions& sampling, const Paint* paint) {
  const Rect pixels{0, 0, float(image->width()), float(image->height())};
  fillWithImage(ImageShader::make(image, TileMode::Clamp, TileMode::Clamp, sampling, part),
                part.imageToLocal().mapRect(pixels), paint);
}

void CairoCanvas::onDrawPath(const Path& path, const Paint& paint) {
  if (isClipEmpty() || path.isEmpty() || !isFinitePath(path)) return;
  cairo_t* cr = impl_->cr;
  const Matrix m = getTotalMatrix();
  const auto inverse = m.invert();
  if (!m.isFinite() || !inverse) return;

  const bool cairoDashes = cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_PDF;
  std::optional<cairo_draw::PreparedPath> prepared = cairo_draw::preparePath(path, paint, m, cairoDashes);
  if (!prepared || !cairo_draw::fitFixedPointReach(*prepared, paint, m, width(), height())) return;
  const bool strokeIt = prepared->stroke;
  const cairo_draw::ShapeGeometry shape = cairo_draw::shapeGeometryOf(*prepared, paint, m);
  const std::optional<OvalShape>& oval = shape.oval;

  // The source: one colour, or the shader rasterised over the pixels the
  // draw can touch.
  const Shader* shader = paint.shader().get();
  const std::optional<Color4f> solid = cairo_draw::solidColorOf(paint);
  const float alpha = std::clamp(paint.alphaf(), 0.0f, 1.0f);

  auto op = operatorFor(paint.blender().get(), cr);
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
  impl_->setOperator(*op);
  cairo_surface_t* shaded = nullptr;
  cairo_pattern_t* gradient = shader && !solid ? cairo_draw::nativeGradient(*shader, m, alpha) : nullptr;
  // Images draw from their pixels directly; a translucent paint then masks
  // a fill through a clip (strokes take the generic way).
  cairo_pattern_t* image = shader && !solid && !gradient && (alpha >= 1.0f || !strokeIt)
                               ? cairo_draw::nativeImage(*shader, m, impl_->documentImages(),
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
      cairo_draw::paintThroughShapeClip(cr, shape, alpha);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
      return;
    }
  } else {
    const cairo_draw::IRect r = cairo_draw::shadedExtents(cr, shape, width(), height());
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
  const auto op = operatorFor(paint.blender().get(), cr);
  if (!op || !paint.isAntiAlias() || paint.style() != Paint::Style::Fill || paint.pathEffect()) return false;
  const cairo_draw::IRect clip = cairo_draw::clipExtents(cr).intersect({0, 0, width(), height()});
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
  const std::optional<Color4f> solid = cairo_draw::solidColorOf(paint);
  // Raster text comes from the glyph masks where it can.
  if (!document && solid && drawGlyphMasks(run, paint, *solid)) return;
  // A run that gives only the outlines of its single glyphs is not written
  // when none of them has ink (as the text of blank glyphs would be). The
  // union of the outlines is made only where it is drawn.
  if (run.outlines == nullptr && !run.hasInk()) return;
  const auto op = operatorFor(paint.blender().get(), cr);
  const bool plain = document && run.font != nullptr && solid && op && paint.style() == Paint::Style::Fill &&
                     !paint.pathEffect() && !paint.imageFilter() && m.isFinite() && m.invert() && !m.hasPerspective();
  if (!plain) {
    onDrawPath(run.outlinePath(), paint);
    return;
  }
  cairo_save(cr);
  impl_->setOperator(*op);
  const Color4f drawn = impl_->drawnColor(*solid);
  cairo_set_source_rgba(cr, drawn.r, drawn.g, drawn.b, drawn.a);
  impl_->setMatrix(m);
  const bool shown = impl_->documentResources().fonts.show(cr, run);
  cairo_restore(cr);
  if (!shown) onDrawPath(run.outlinePath(), paint);
}

}  // namespace qor::gfx
