// Surfaces: pixels with a canvas that draws into them.
#pragma once

#include <memory>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/gfx_fwd.h"

namespace qor::gfx {

class Surface {
 public:
  // A raster surface of premultiplied BGRA pixels, cleared to transparent.
  // Nothing for sides below 1 or above `kMaxSide` (Cairo's limit) or when
  // memory runs out.
  static std::unique_ptr<Surface> makeRaster(int width, int height);
  // A surface whose canvas draws nothing, with one transparent pixel of
  // storage whatever its nominal size.
  static std::unique_ptr<Surface> makeNull(int width, int height);

  static constexpr int kMaxSide = 32767;

  ~Surface();
  int width() const { return width_; }
  int height() const { return height_; }
  Canvas* getCanvas() { return canvas_.get(); }

  // The pixels as drawn so far (premultiplied BGRA); the null surface's
  // one pixel.
  Pixmap peekPixels();
  // Copies pixels into `dst` with conversion; false when the rectangle
  // misses the surface.
  bool readPixels(const Pixmap& dst, int srcX = 0, int srcY = 0);
  // The pixels as drawn, taken out without a copy: the canvas is replaced by
  // one that draws nothing and the surface keeps no pixels after.
  Bitmap detachPixels();
  // An immutable copy of the pixels.
  std::shared_ptr<Image> makeImageSnapshot();

 private:
  Surface() = default;
  int width_ = 0;
  int height_ = 0;
  Bitmap pixels_;
  std::unique_ptr<Canvas> canvas_;
  bool raster_ = false;
};

}  // namespace qor::gfx
