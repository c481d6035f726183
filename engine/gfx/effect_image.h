// The pixels effect kernels work on: premultiplied float RGBA, row after row,
// with the helpers that move them to and from pixel buffers and that spread
// a kernel's rows over threads.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/gfx/bitmap.h"
#include "engine/gfx/color4f.h"

namespace qor::gfx {

// width * height premultiplied colours; pixels.size() == width * height and
// both sizes are >= 0.
struct EffectImage {
  int width = 0;
  int height = 0;
  std::vector<Color4f> pixels;

  EffectImage() = default;
  EffectImage(int w, int h) : width(w < 0 ? 0 : w), height(h < 0 ? 0 : h), pixels(std::size_t(width) * height) {}

  bool empty() const { return pixels.empty(); }
  Color4f& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
  const Color4f& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  // The pixel nearest to (x, y), clamped to the edge; transparent for an
  // empty image or a non-finite point.
  Color4f clamped(float x, float y) const;
  // Bilinear sample at (x, y) in pixel units (pixel centres at .5), clamped
  // to the edge; transparent for an empty image or a non-finite point.
  Color4f bilinear(float x, float y) const;

  static EffectImage fromPixmap(const Pixmap& pixmap);
  // An N32 premultiplied bitmap; nothing when the memory cannot be had.
  std::optional<Bitmap> toBitmap() const;
};

// Runs body(y0, y1) over [0, rows) split into bands on up to
// hardware-concurrency threads (one band on the calling thread).
void parallelRows(int rows, const std::function<void(int y0, int y1)>& body);

}  // namespace qor::gfx
