#include "engine/gfx/svg/dom.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/gfx/cairo/fixed_point_reach.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/gfx/svg/rsvg_library.h"
#include "engine/gfx/svg/sanitizer.h"
#include "engine/gfx/svg/style_inliner.h"

namespace qor::gfx {

namespace svg_drawing {

// The recordings of a document's plain translucent steps (SvgLayerStep) at
// the raster size they were made at, with the bounds of what each draws:
// drawn again at that size, they are played without the renderer, which
// walks the document anew for every element it draws. Kept for documents
// of up to kMaxKeptText characters, whose paths and gradients they hold.
struct LayerRecordings {
  static constexpr std::size_t kMaxKeptText = 1 << 20;
  struct Kept {
    cairo_surface_t* recording = nullptr;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  int width = 0, height = 0;
  std::vector<Kept> steps;

  // Ready for a drawing at `w` x `h` of `count` steps: what was kept at
  // another size goes.
  void prepare(int w, int h, std::size_t count) {
    if (w == width && h == height && steps.size() == count) return;
    clear();
    width = w;
    height = h;
    steps.resize(count);
  }
  void clear() {
    for (Kept& k : steps) {
      if (k.recording) cairo_surface_destroy(k.recording);
    }
    steps.clear();
  }
  ~LayerRecordings() { clear(); }
};

}  // namespace svg_drawing

using svg_drawing::LayerRecordings;

struct SvgDom::Impl {
  RsvgHandle* handle = nullptr;
  // How the document is drawn: whole when empty.
  std::vector<SvgLayerStep> layers;
  bool keepRecordings = false;
  // Drawings take turns: the renderer's handle is not shared across
  // threads, and neither are the recordings.
  std::mutex drawing;
  LayerRecordings recordings;
  ~Impl() {
    if (handle) RsvgLibrary::get()->objectUnref(handle);
  }
};

float svgLengthToPixels(float v, int unit, const float* viewBoxSide) {
  switch (unit) {
    case 1:
    case 5: return v;
    case 2: return viewBoxSide ? v * *viewBoxSide / 100.0f : 0.0f;
    case 6: return v * 96.0f * 0.39370078f;
    case 7: return v * 96.0f * 0.039370079f;
    case 8: return v * 96.0f;
    case 9: return v * 96.0f * 0.013836617f;
    case 10: return v * 96.0f * 0.16603941f;
    default:
      std::fprintf(stderr, "Unsupported unit type: <%d>\n", unit);
      return 0.0f;
  }
}

namespace {

// A recording of what `cr` draws, made as `draw` draws on it.
template <typename Draw>
cairo_surface_t* recordingOf(cairo_t* cr, int width, int height, Draw&& draw) {
  const cairo_rectangle_t extents{0, 0, double(width), double(height)};
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  cairo_t* recorder = cairo_create(recording);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  cairo_set_matrix(recorder, &matrix);
  const bool ok = draw(recorder);
  cairo_destroy(recorder);
  if (ok) return recording;
  cairo_surface_destroy(recording);
  return nullptr;
}

bool renderDocument(RsvgHandle* handle, cairo_t* cr, const RsvgRectangle& viewport) {
  const RsvgLibrary& rsvg = *RsvgLibrary::get();
  GError* error = nullptr;
  const bool ok = rsvg.renderDocument(handle, cr, &viewport, &error);
  rsvg.release(error);
  return ok;
}

// The recording of the element `id` as `cr` would draw it, on `cr`'s
// surface of `width` x `height` pixels, with the whole pixels it draws (a
// pixel more on every side); null when the renderer fails.
LayerRecordings::Kept recordElement(RsvgHandle* handle, cairo_t* cr, const char* id, const RsvgRectangle& viewport,
                                    int width, int height) {
  // Of the target's extents, so that the renderer sees the clip it sees
  // there (masks and filters are worked out within it).
  cairo_surface_t* recording = recordingOf(cr, width, height, [&](cairo_t* recorder) {
    const RsvgLibrary& rsvg = *RsvgLibrary::get();
    GError* error = nullptr;
    const bool ok = rsvg.renderLayer(handle, recorder, id, &viewport, &error);
    rsvg.release(error);
    return ok;
  });
  if (!recording) return {};
  double x = 0, y = 0, w = 0, h = 0;
  cairo_recording_surface_ink_extents(recording, &x, &y, &w, &h);
  return {recording, int(std::max(0.0, std::floor(x) - 1)), int(std::max(0.0, std::floor(y) - 1)),
          int(std::min(double(width), std::ceil(x + w) + 1)), int(std::min(double(height), std::ceil(y + h) + 1))};
}

// The recorded element composited at `opacity` through a clip to its
// bounds, which Cairo does by playing the recording into a picture of the
// clip's extents, the layer.
void compositeRecording(cairo_t* cr, const LayerRecordings::Kept& kept, double opacity) {
  if (kept.x1 <= kept.x0 || kept.y1 <= kept.y0) return;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle(cr, kept.x0, kept.y0, kept.x1 - kept.x0, kept.y1 - kept.y0);
  cairo_clip(cr);
  cairo_set_source_surface(cr, kept.recording, 0, 0);
  cairo_paint_with_alpha(cr, opacity);
  cairo_restore(cr);
}

// The document's steps drawn in order on `cr`, a surface of `width` x
// `height` pixels, the translucent ones each in a layer of its own bounds;
// plain ones kept in `kept` where it is given.
bool drawSteps(RsvgHandle* handle, cairo_t* cr, const std::vector<SvgLayerStep>& steps, const RsvgRectangle& viewport,
               int width, int height, LayerRecordings* kept) {
  if (kept) kept->prepare(width, height, steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const SvgLayerStep& step = steps[i];
    const std::string id = "#" + step.id;
    if (step.opacity >= 1.0) {
      const RsvgLibrary& rsvg = *RsvgLibrary::get();
      GError* error = nullptr;
      const bool ok = rsvg.renderLayer(handle, cr, id.c_str(), &viewport, &error);
      rsvg.release(error);
      if (!ok) return false;
      continue;
    }
    if (step.opacity <= 0.0) continue;
    LayerRecordings::Kept* slot = kept && step.plain ? &kept->steps[i] : nullptr;
    if (slot && slot->recording) {
      compositeRecording(cr, *slot, step.opacity);
      continue;
    }
    const LayerRecordings::Kept recorded = recordElement(handle, cr, id.c_str(), viewport, width, height);
    if (!recorded.recording) return false;
    compositeRecording(cr, recorded, step.opacity);
    if (slot) {
      *slot = recorded;
    } else {
      cairo_surface_destroy(recorded.recording);
    }
  }
  return true;
}

// The DOM's unit number of a librsvg unit.
int unitNumber(RsvgUnit u) {
  switch (u) {
    case RSVG_UNIT_PERCENT: return 2;
    case RSVG_UNIT_PX: return 5;
    case RSVG_UNIT_EM: return 3;
    case RSVG_UNIT_EX: return 4;
    case RSVG_UNIT_IN: return 8;
    case RSVG_UNIT_CM: return 6;
    case RSVG_UNIT_MM: return 7;
    case RSVG_UNIT_PT: return 9;
    case RSVG_UNIT_PC: return 10;
  }
  return 0;
}
}  // namespace

SvgDom::~SvgDom() = default;

std::expected<std::shared_ptr<SvgDom>, std::string> SvgDom::make(std::span<const std::uint8_t> bytes,
                                                                  const DecodeLimits& limits) {
  if (bytes.empty()) return std::unexpected("Failed to parse SVG.");
  const std::string inlined =
      inlineSvgStyles(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // The renderer sees only what the engine's own pass lets through.
  auto sanitized = sanitizeSvg(inlined, limits);
  if (!sanitized) return std::unexpected(std::move(sanitized.error()));
  const std::string& text = sanitized->text;
  const RsvgLibrary* rsvg = RsvgLibrary::get();
  if (rsvg == nullptr) {
    return std::unexpected(std::string("SVG documents need ") + RsvgLibrary::kName +
                           ", which cannot be loaded: " + RsvgLibrary::unavailableReason());
  }
  GError* error = nullptr;
  RsvgHandle* handle = rsvg->newFromData(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
  if (!handle) {
    std::string message = "Failed to parse SVG.";
    if (error) message += std::string(" ") + error->message;
    rsvg->release(error);
    return std::unexpected(std::move(message));
  }
  std::shared_ptr<SvgDom> dom(new SvgDom());
  dom->impl_ = std::make_unique<Impl>();
  dom->impl_->handle = handle;
  dom->impl_->layers = std::move(sanitized->layers);
  dom->impl_->keepRecordings = text.size() <= LayerRecordings::kMaxKeptText;
  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength w{}, h{};
  RsvgRectangle viewBox{};
  rsvg->intrinsicDimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &viewBox);
  // A missing width or height is 100 %.
  if (!hasWidth) w = RsvgLength{1.0, RSVG_UNIT_PERCENT};
  if (!hasHeight) h = RsvgLength{1.0, RSVG_UNIT_PERCENT};
  const float vbw = float(viewBox.width), vbh = float(viewBox.height);
  auto value = [](const RsvgLength& l) { return float(l.unit == RSVG_UNIT_PERCENT ? l.length * 100.0 : l.length); };
  dom->width_ = svgLengthToPixels(value(w), unitNumber(w.unit), hasViewBox ? &vbw : nullptr);
  dom->height_ = svgLengthToPixels(value(h), unitNumber(h.unit), hasViewBox ? &vbh : nullptr);
  // The root's user units in document pixels.
  const double rootScale =
      hasViewBox && vbw > 0 && vbh > 0 ? std::max(double(dom->width_) / vbw, double(dom->height_) / vbh) : 1.0;
  dom->largestText_ = sanitized->largestTextSize * rootScale;
  dom->reach_ = sanitized->reach * rootScale;
  return dom;
}

SvgDom::RasterSize SvgDom::rasterSize(int width, int height) const {
  // The renderer's cost per glyph grows steeply with its size on the
  // device; a document whose text would be drawn larger is rasterised
  // smaller and scaled up.
  const double deviceScale = std::max(double(width) / width_, double(height) / height_);
  const double glyph = largestText_ * deviceScale;
  if (!(glyph > kSvgMaxGlyphPixels)) return {width, height};
  const double factor = kSvgMaxGlyphPixels / glyph;
  return {int(std::floor(width * factor)), int(std::floor(height * factor))};
}

std::shared_ptr<Image> SvgDom::rasterize(int width, int height) const {
  if (width < 1 || height < 1 || !(width_ > 0) || !(height_ > 0)) return nullptr;
  const RasterSize size = rasterSize(width, height);
  if (size.width == width && size.height == height) return draw(width, height);
  auto small = draw(size.width, size.height);
  auto surface = small ? Surface::makeRaster(width, height) : nullptr;
  if (!surface) return nullptr;
  surface->getCanvas()->drawImageRect(small, {0, 0, float(size.width), float(size.height)},
                                      {0, 0, float(width), float(height)}, SamplingOptions::linear());
  return surface->makeImageSnapshot();
}

std::shared_ptr<Image> SvgDom::draw(int width, int height) const {
  if (width < 1 || height < 1) return nullptr;
  // Geometry the drawing library cannot hold at this size is not drawn.
  const double deviceScale = std::max(double(width) / width_, double(height) / height_);
  if (!(reach_ * deviceScale + std::max(width, height) <= cairo_draw::kFixedPointReach)) return nullptr;
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(width, height));
  if (!bitmap) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(bitmap->data(), CAIRO_FORMAT_ARGB32, width, height,
                                                                 int(bitmap->rowBytes()));
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, double(width) / width_, double(height) / height_);
  const RsvgRectangle viewport{0, 0, width_, height_};
  bool ok = false;
  const std::lock_guard lock(impl_->drawing);
  if (impl_->layers.empty()) {
    ok = renderDocument(impl_->handle, cr, viewport);
  } else {
    ok = drawSteps(impl_->handle, cr, impl_->layers, viewport, width, height,
                   impl_->keepRecordings ? &impl_->recordings : nullptr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  if (!ok) return nullptr;
  return Image::makeFromBitmap(std::move(*bitmap));
}

void SvgDom::render(Canvas& canvas) const {
  if (!(width_ > 0) || !(height_ > 0)) return;
  // Rasterise at the size the document covers on the device.
  const Matrix& m = canvas.getTotalMatrix();
  const float scale = std::max(m.maxScale(), 1e-3f);
  const RasterSize size = rasterSize(int(std::clamp(std::ceil(width_ * scale), 1.0f, 8192.0f)),
                                     int(std::clamp(std::ceil(height_ * scale), 1.0f, 8192.0f)));
  const int w = size.width, h = size.height;
  auto image = draw(w, h);
  if (!image) return;
  canvas.drawImageRect(image, {0, 0, float(w), float(h)}, {0, 0, width_, height_}, SamplingOptions::linear());
}

}  // namespace qor::gfx
