/*
 * Pairs pixel storage with a canvas and hands the pixels out by view, copy or move. The raster
 * flag decides whether reading must flush the canvas first; reads and snapshots both go through
 * peekPixels, so they get that flush too.
 */
#include "engine/gfx/cairo/surface.h"

#include <utility>

#include "engine/gfx/scale/image.h"
#include "engine/gfx/cairo/canvas.h"

namespace qor::gfx {

std::unique_ptr<Surface> Surface::makeRaster(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(width, height));
  if (!bitmap) return nullptr;
  std::unique_ptr<Surface> s(new Surface());
  s->width_ = width;
  s->height_ = height;
  s->pixels_ = std::move(*bitmap);
  // The canvas is built on the bitmap after its move into the surface, so it draws into the
  // storage the surface keeps.
  s->canvas_ = CairoCanvas::make(s->pixels_.pixmap());
  if (!s->canvas_) return nullptr;
  s->raster_ = true;
  return s;
}

std::unique_ptr<Surface> Surface::makeNull(int width, int height) {
  std::unique_ptr<Surface> s(new Surface());
  s->width_ = std::max(width, 0);
  s->height_ = std::max(height, 0);
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(1, 1));
  if (!bitmap) return nullptr;
  s->pixels_ = std::move(*bitmap);
  s->canvas_ = std::make_unique<Canvas>(s->width_, s->height_);
  return s;
}

Surface::~Surface() = default;

Pixmap Surface::peekPixels() {
  // The cast holds because raster_ is true only while canvas_ is a CairoCanvas.
  if (raster_) static_cast<CairoCanvas*>(canvas_.get())->flush();
  return pixels_.pixmap();
}

bool Surface::readPixels(const Pixmap& dst, int srcX, int srcY) { return peekPixels().readPixels(dst, srcX, srcY); }

Bitmap Surface::detachPixels() {
  if (raster_) static_cast<CairoCanvas*>(canvas_.get())->flush();
  // The drawing canvas goes first: it draws into the pixels.
  canvas_ = std::make_unique<Canvas>(width_, height_);
  // Cleared with the canvas swap, or a later peekPixels would cast a plain Canvas; a second detach
  // returns an empty Bitmap.
  raster_ = false;
  return std::exchange(pixels_, Bitmap{});
}

std::shared_ptr<Image> Surface::makeImageSnapshot() { return Image::makeRasterCopy(peekPixels()); }

}  // namespace qor::gfx
