/*
 * Keeps a stack of states (matrix, device clip bounds, and flags for layers and whole-pixel clips)
 * and turns the public drawing calls into calls of overridable hooks. The public calls drop
 * unusable arguments first. The default hooks then reduce shapes, glyphs and images to onDrawPath,
 * which draws nothing here, so a backend has to supply at least that one to get output.
 */
#include "engine/gfx/canvas/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/text/glyph_run.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/shaders/image.h"

namespace qor::gfx {

Canvas::Canvas(int width, int height) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  // The base state: the whole canvas as clip, not a layer, and a clip of whole pixels. restore()
  // never pops it, so stack_.back() is valid at all times.
  stack_.push_back({Matrix(), Rect{0, 0, float(width_), float(height_)}, false, true});
}

Canvas::~Canvas() = default;

// Returns the count from before the push; handing it to restoreToCount undoes this save and all
// later ones.
int Canvas::save() {
  const int count = getSaveCount();
  State s = stack_.back();
  // The copied state may belong to a layer; left set, the flag would make restore() report this
  // plain save to onRestore as a layer.
  s.layer = false;
  stack_.push_back(s);
  onSave();
  return count;
}

int Canvas::saveLayer(const Rect* bounds, const Paint* paint) { return saveLayer(SaveLayerRec{bounds, paint}); }

int Canvas::saveLayer(const SaveLayerRec& rec) {
  const int count = getSaveCount();
  State s = stack_.back();
  s.layer = true;
  // Bounds narrow only the tracked clip, rounded outwards: device edges 1.3 and 5.2 become 1 and
  // 6.
  if (rec.bounds) {
    const Rect b = s.matrix.mapRect(rec.bounds->sorted());
    s.deviceClip = {std::max(s.deviceClip.left, std::floor(b.left)), std::max(s.deviceClip.top, std::floor(b.top)),
                    std::min(s.deviceClip.right, std::ceil(b.right)), std::min(s.deviceClip.bottom, std::ceil(b.bottom))};
  }
  stack_.push_back(s);
  onSaveLayer(rec);
  return count;
}

int Canvas::saveLayerAlpha(const Rect* bounds, std::uint8_t alpha) {
  Paint p;
  p.setAlpha(alpha);
  return saveLayer(bounds, &p);
}

void Canvas::restore() {
  if (stack_.size() <= 1) return;
  // The hook runs before the pop, so it still sees the state that is ending.
  onRestore(stack_.back().layer);
  stack_.pop_back();
}

void Canvas::restoreToCount(int count) {
  // restore() keeps the last state, so a target below 1 would never be reached and the loop would
  // not end.
  count = std::max(count, 1);
  while (getSaveCount() > count) restore();
}

void Canvas::concat(const Matrix& m) { stack_.back().matrix.preConcat(m); }
void Canvas::setMatrix(const Matrix& m) { stack_.back().matrix = m; }

namespace {

// Whether `path` under `m` is a rectangle whose edges lie on pixel edges.
bool coversWholePixels(const Path& path, const Matrix& m) {
  Rect r;
  if (!path.isRect(&r) || !m.isScaleTranslate()) return false;
  const Rect d = m.mapRect(r);
  // The tolerance absorbs float error from the mapping: 4.00005 counts as whole, 10.5 does not.
  // Infinities and NaN never do.
  auto whole = [](float v) { return std::isfinite(v) && std::fabs(v - std::round(v)) <= 1e-4f; };
  return whole(d.left) && whole(d.top) && whole(d.right) && whole(d.bottom);
}

}  // namespace

// Tracks the clip in two ways: deviceClip is a rectangle around it, and clipIsDeviceRect says
// whether it is exactly a rectangle of whole pixels. The exact shape goes to onClipPath. A
// Difference clip leaves the rectangle as it is, since removing area cannot enlarge the clip, but
// it clears the flag.
void Canvas::applyClip(const Path& path, ClipOp op, bool antiAlias) {
  State& s = stack_.back();
  const bool whole = op == ClipOp::Intersect && coversWholePixels(path, s.matrix);
  if (op == ClipOp::Intersect) {
    const Rect b = s.matrix.mapRect(path.bounds());
    if (path.isEmpty() || !std::isfinite(b.left) || !std::isfinite(b.right) || !std::isfinite(b.top) || !std::isfinite(b.bottom)) {
      s.deviceClip = {};
    } else {
      // Edges a hair off whole pixels are on them, as the clip itself takes
      // them; other edges widen to the pixels they touch.
      auto low = [whole](float v) { return whole ? std::round(v) : std::floor(v); };
      // With a whole-pixel clip, a right edge at 20.00004 stays 20, where ceil would give 21;
      // otherwise 10.5 widens to 11.
      auto high = [whole](float v) { return whole ? std::round(v) : std::ceil(v); };
      s.deviceClip = {std::max(s.deviceClip.left, low(b.left)), std::max(s.deviceClip.top, low(b.top)),
                      std::min(s.deviceClip.right, high(b.right)), std::min(s.deviceClip.bottom, high(b.bottom))};
    }
    // Clips that do not meet leave crossed edges: 0 to 10 with 20 to 30 gives left 20, right 10.
    // They are reset to the zero rectangle.
    if (s.deviceClip.isEmpty()) s.deviceClip = {};
  }
  // Once false, the flag stays false for this state; only restoring an earlier state brings it
  // back.
  s.clipIsDeviceRect = s.clipIsDeviceRect && whole;
  onClipPath(path, op, antiAlias);
}

void Canvas::clipRect(const Rect& rect, ClipOp op, bool antiAlias) {
  Path p;
  p.addRect(rect);
  applyClip(p, op, antiAlias);
}

void Canvas::clipRRect(const RRect& rrect, ClipOp op, bool antiAlias) { applyClip(rrect.toPath(), op, antiAlias); }
void Canvas::clipPath(const Path& path, ClipOp op, bool antiAlias) { applyClip(path, op, antiAlias); }

// Src replaces the pixels, alpha included; a transparent colour blended over them would change
// nothing.
void Canvas::clear(const Color4f& color) { drawColor(color, BlendMode::Src); }

void Canvas::drawColor(const Color4f& color, BlendMode mode) {
  Paint p(color);
  p.setBlendMode(mode);
  drawPaint(p);
}

void Canvas::drawPaint(const Paint& paint) { onDrawPaint(paint); }
void Canvas::drawRect(const Rect& rect, const Paint& paint) { onDrawRect(rect.sorted(), paint); }
void Canvas::drawRRect(const RRect& rrect, const Paint& paint) { onDrawRRect(rrect, paint); }
void Canvas::drawOval(const Rect& oval, const Paint& paint) { onDrawOval(oval.sorted(), paint); }

void Canvas::drawCircle(glm::vec2 c, float r, const Paint& paint) {
  // Written as a negation so that a NaN radius is refused too; zero passes.
  if (!(r >= 0)) return;
  onDrawOval({c.x - r, c.y - r, c.x + r, c.y + r}, paint);
}

void Canvas::drawLine(glm::vec2 a, glm::vec2 b, const Paint& paint) {
  Path p;
  p.moveTo(a);
  p.lineTo(b);
  // A line encloses no area, so a fill would show nothing.
  Paint stroke = paint;
  stroke.setStyle(Paint::Style::Stroke);
  onDrawPath(p, stroke);
}

void Canvas::drawPath(const Path& path, const Paint& paint) { onDrawPath(path, paint); }

void Canvas::drawImage(const std::shared_ptr<const Image>& image, float x, float y, const SamplingOptions& sampling,
                       const Paint* paint) {
  if (!image) return;
  const float w = float(image->width()), h = float(image->height());
  onDrawImageRect(image, {0, 0, w, h}, {x, y, x + w, y + h}, sampling, paint);
}

void Canvas::drawImageRect(const std::shared_ptr<const Image>& image, const Rect& src, const Rect& dst,
                           const SamplingOptions& sampling, const Paint* paint) {
  // An empty source must stop here, because onDrawImageRect divides by its width and height.
  if (!image || src.isEmpty() || dst.isEmpty()) return;
  onDrawImageRect(image, src, dst, sampling, paint);
}

void Canvas::drawImagePart(const std::shared_ptr<const Image>& image, const PicturePart& part,
                           const SamplingOptions& sampling, const Paint* paint) {
  if (!image || image->width() < 1 || image->height() < 1) return;
  onDrawImagePart(image, part, sampling, paint);
}

void Canvas::onDrawPaint(const Paint& paint) {
  // The canvas rectangle (with a pixel to spare) mapped back into user
  // space, so that shaders keep their place.
  Paint p = paint;
  // A stroke or path effect would mark the rectangle's outline instead of covering the canvas.
  p.setStyle(Paint::Style::Fill);
  p.setPathEffect(nullptr);
  // A matrix without an inverse has no user-space rectangle that covers the canvas, so nothing is
  // drawn.
  const auto inv = getTotalMatrix().invert();
  if (!inv) return;
  Path r;
  r.addRect({-1, -1, float(width_) + 1, float(height_) + 1});
  onDrawPath(inv->mapPath(r), p);
}

void Canvas::onDrawRect(const Rect& rect, const Paint& paint) {
  Path p;
  p.addRect(rect);
  onDrawPath(p, paint);
}

void Canvas::onDrawRRect(const RRect& rrect, const Paint& paint) { onDrawPath(rrect.toPath(), paint); }

void Canvas::onDrawOval(const Rect& oval, const Paint& paint) {
  Path p;
  p.addOval(oval);
  onDrawPath(p, paint);
}

void Canvas::onDrawPath(const Path&, const Paint&) {}

void Canvas::drawGlyphRun(const GlyphRun& run, const Paint& paint) {
  // Each glyph needs its own position and cluster. A run whose lists differ in length is dropped
  // whole, so hooks can index all three together.
  if ((run.outlines == nullptr && run.glyphOutlines == nullptr) || run.glyphs.size() != run.positions.size() ||
      run.glyphs.size() != run.clusters.size()) {
    return;
  }
  onDrawGlyphRun(run, paint);
}

void Canvas::onDrawGlyphRun(const GlyphRun& run, const Paint& paint) {
  // By default only the shapes survive; the clusters are not used here.
  const Path outlines = run.outlinePath();
  if (!outlines.isEmpty()) onDrawPath(outlines, paint);
}

void Canvas::onDrawImageRect(const std::shared_ptr<const Image>& image, const Rect& src, const Rect& dst,
                             const SamplingOptions& sampling, const Paint* paint) {
  // Image pixel space to user space: src onto dst.
  const float sx = dst.width() / src.width(), sy = dst.height() / src.height();
  // Source 10 to 30 onto destination 100 to 140 gives scale 2 and offset 100 - 10 * 2 = 80, so
  // pixel 10 lands on 100 and pixel 30 on 140.
  const Matrix local = Matrix::makeAll(sx, 0, dst.left - src.left * sx, 0, sy, dst.top - src.top * sy);
  // Clamp repeats the image's edge pixels, so filtering at its border does not mix in
  // transparency.
  fillWithImage(ImageShader::make(image, TileMode::Clamp, TileMode::Clamp, sampling, local), dst, paint);
}

void Canvas::fillWithImage(std::shared_ptr<const Shader> shader, const Rect& dst, const Paint* paint) {
  if (!shader) return;
  Paint p = paint ? *paint : Paint();
  // Only the paint's alpha carries over; white keeps its colour from tinting the image.
  p.setColor(Color4f{1, 1, 1, p.alphaf()});
  p.setShader(std::move(shader));
  p.setStyle(Paint::Style::Fill);
  p.setPathEffect(nullptr);
  onDrawRect(dst, p);
}

void Canvas::onDrawImagePart(const std::shared_ptr<const Image>& image, const PicturePart& part,
                             const SamplingOptions& sampling, const Paint* paint) {
  const Rect pixels{0, 0, float(image->width()), float(image->height())};
  // The whole image is the source, and its pixel bounds mapped to local space are the destination.
  onDrawImageRect(image, pixels, part.imageToLocal().mapRect(pixels), sampling, paint);
}

}  // namespace qor::gfx
