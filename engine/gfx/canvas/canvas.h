// The drawing interface: a stack of saved states (matrix, clip, layers)
// and draw calls. The base class keeps the matrix and a conservative device
// clip and draws nothing; drawing canvases and the canvases that watch or
// redirect draws (colour override, path extraction, test spies) override
// the protected hooks.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/picture_part.h"
#include "engine/gfx/core/rrect.h"
#include "engine/gfx/core/sampling.h"

namespace qor::gfx {

struct GlyphRun;

enum class ClipOp : std::uint8_t { Intersect, Difference };

struct SaveLayerRec {
  // Layer bounds in user space; null for the whole clip.
  const Rect* bounds = nullptr;
  // Alpha, blender and image filter applied when the layer is restored;
  // null for plain source-over.
  const Paint* paint = nullptr;
};

class Canvas {
 public:
  // A canvas of `width` x `height` device pixels.
  Canvas(int width, int height);
  virtual ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

  // The ink colours of the PDF document this canvas draws a page of
  // (document_colors.h); null for every other canvas.
  virtual DocumentColors* documentColors() { return nullptr; }

  // Whether a layer or draw with `blender` blends with what lies under it
  // as a raster canvas blends it. A document's page may have no such blend
  // (PDF has none for the custom modes, SVG none at all): its drawer gives
  // such a block as a picture of its blend.
  virtual bool blends(const Blender& /*blender*/) const { return true; }

  // Saves matrix and clip; returns the save count before the call.
  int save();
  // Saves like `save` and starts a layer that later draws go into; the
  // layer is composited with its paint on the matching restore.
  int saveLayer(const Rect* bounds, const Paint* paint);
  int saveLayer(const SaveLayerRec& rec);
  // Alpha as a byte 0 to 255 (alpha = byte / 255).
  int saveLayerAlpha(const Rect* bounds, std::uint8_t alpha);
  // Does nothing when nothing is saved.
  void restore();
  int getSaveCount() const { return int(stack_.size()); }
  void restoreToCount(int count);

  void translate(float dx, float dy) { concat(Matrix::translate(dx, dy)); }
  void scale(float sx, float sy) { concat(Matrix::scale(sx, sy)); }
  void rotate(float degrees) { concat(Matrix::rotate(degrees)); }
  // The new matrix applies before the current one.
  void concat(const Matrix& m);
  void setMatrix(const Matrix& m);
  void resetMatrix() { setMatrix(Matrix()); }
  const Matrix& getTotalMatrix() const { return stack_.back().matrix; }

  // Clip shapes are in user space. Antialiased clips cover edge pixels
  // partially; aliased ones by pixel centres.
  void clipRect(const Rect& rect, ClipOp op = ClipOp::Intersect, bool antiAlias = false);
  void clipRRect(const RRect& rrect, ClipOp op = ClipOp::Intersect, bool antiAlias = false);
  void clipPath(const Path& path, ClipOp op = ClipOp::Intersect, bool antiAlias = false);
  // Device pixels the clip may cover (conservative: difference clips do not
  // shrink it); empty when nothing can be drawn.
  Rect getDeviceClipBounds() const { return stack_.back().deviceClip; }
  bool isClipEmpty() const { return getDeviceClipBounds().isEmpty(); }
  // Whether the clip is exactly getDeviceClipBounds(): only rectangles of
  // whole device pixels have narrowed it.
  bool isClipDeviceRect() const { return stack_.back().clipIsDeviceRect; }

  // Fills the clip with `color`, replacing what is there.
  void clear(const Color4f& color);
  void drawColor(const Color4f& color, BlendMode mode = BlendMode::SrcOver);
  void drawPaint(const Paint& paint);
  void drawRect(const Rect& rect, const Paint& paint);
  void drawRRect(const RRect& rrect, const Paint& paint);
  void drawOval(const Rect& oval, const Paint& paint);
  void drawCircle(glm::vec2 center, float radius, const Paint& paint);
  void drawLine(glm::vec2 a, glm::vec2 b, const Paint& paint);
  void drawPath(const Path& path, const Paint& paint);
  // The image's pixels at (x, y); the paint's alpha, blender and image
  // filter apply, its colour and shader do not.
  void drawImage(const std::shared_ptr<const Image>& image, float x, float y, const SamplingOptions& sampling = {},
                 const Paint* paint = nullptr);
  // The `src` part of the image into `dst`; samples near the edge of `src`
  // may read pixels just outside it.
  void drawImageRect(const std::shared_ptr<const Image>& image, const Rect& src, const Rect& dst,
                     const SamplingOptions& sampling = {}, const Paint* paint = nullptr);
  // The image as `part` of a picture (picture_part.h), clamped at its
  // edges.
  void drawImagePart(const std::shared_ptr<const Image>& image, const PicturePart& part,
                     const SamplingOptions& sampling = {}, const Paint* paint = nullptr);
  // Glyphs with their text; nothing for a run without outlines (neither
  // their union nor those of single glyphs), nor for one that gives only
  // the outlines of single glyphs, none of them with ink.
  void drawGlyphRun(const GlyphRun& run, const Paint& paint);

 protected:
  // Draw hooks. By default rectangles, rounded rectangles and ovals become
  // paths, the whole-clip paint becomes a rectangle in device space, and
  // images become rectangles filled with an image shader; the base
  // `onDrawPath` draws nothing.
  virtual void onDrawPaint(const Paint& paint);
  virtual void onDrawRect(const Rect& rect, const Paint& paint);
  virtual void onDrawRRect(const RRect& rrect, const Paint& paint);
  virtual void onDrawOval(const Rect& oval, const Paint& paint);
  virtual void onDrawPath(const Path& path, const Paint& paint);
  virtual void onDrawImageRect(const std::shared_ptr<const Image>& image, const Rect& src, const Rect& dst,
                               const SamplingOptions& sampling, const Paint* paint);
  // By default the image's rectangle drawn by onDrawImageRect.
  virtual void onDrawImagePart(const std::shared_ptr<const Image>& image, const PicturePart& part,
                               const SamplingOptions& sampling, const Paint* paint);
  // `dst` filled with the image shader, as images are by default.
  void fillWithImage(std::shared_ptr<const Shader> shader, const Rect& dst, const Paint* paint);
  // By default the union of the run's outlines is drawn as a path.
  virtual void onDrawGlyphRun(const GlyphRun& run, const Paint& paint);

  // State hooks, called after the base has updated its own state (for
  // restores, before it drops the saved state).
  virtual void onSave() {}
  virtual void onSaveLayer(const SaveLayerRec&) {}
  // `layer` tells whether the state being dropped belongs to a layer.
  virtual void onRestore(bool /*layer*/) {}
  // `path` is in user space of the current matrix.
  virtual void onClipPath(const Path& /*path*/, ClipOp, bool /*antiAlias*/) {}

 private:
  struct State {
    Matrix matrix;
    Rect deviceClip;
    bool layer = false;
    bool clipIsDeviceRect = true;
  };
  void applyClip(const Path& path, ClipOp op, bool antiAlias);

  int width_;
  int height_;
  std::vector<State> stack_;
};

}  // namespace qor::gfx
