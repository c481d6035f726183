// The pixels effect kernels work on: premultiplied float RGBA, row after row,
// with the helpers that move them to and from pixel buffers and that spread
// a kernel's rows over threads. An image is a whole picture or a part of
// one: effects that draw only some of a large picture work on the part that
// is seen and what they read around it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/core/color4f.h"
#include "engine/gfx/effects/image_filter.h"

namespace qor::gfx {

// width * height premultiplied colours; pixels.size() == width * height and
// both sizes are >= 0. The image's pixel (0, 0) is pixel `origin` of a
// picture of `extent` pixels: the image itself unless it is made as a part
// of a larger one (EffectImage::part). at() takes the image's own pixel
// indices; clamped() and bilinear() take points of the picture.
struct EffectImage {
  int width = 0;
  int height = 0;
  glm::ivec2 origin{0, 0};
  glm::ivec2 extent{0, 0};
  std::vector<Color4f> pixels;

  EffectImage() = default;
  EffectImage(int w, int h)
      : width(w < 0 ? 0 : w), height(h < 0 ? 0 : h), extent(width, height), pixels(std::size_t(width) * height) {}
  // Transparent pixels for `window` of a picture of `extent` pixels.
  static EffectImage part(const FilterRect& window, glm::ivec2 extent);
  // Transparent pixels in the place of `other`, in the same picture.
  static EffectImage like(const EffectImage& other);

  bool empty() const { return pixels.empty(); }
  // The pixels held, in the picture's pixels.
  FilterRect bounds() const { return {origin.x, origin.y, origin.x + width, origin.y + height}; }
  Color4f& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
  const Color4f& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  // The centre of the image's pixel (x, y) in the picture.
  glm::vec2 centreOf(int x, int y) const { return {float(origin.x + x) + 0.5f, float(origin.y + y) + 0.5f}; }
  // The pixel nearest to the picture's point (x, y), clamped to the pixels
  // held; transparent for an empty image or a non-finite point.
  Color4f clamped(float x, float y) const;
  // Bilinear sample at the picture's point (x, y) in pixel units (pixel
  // centres at .5), clamped to the pixels held; transparent for an empty
  // image or a non-finite point.
  Color4f bilinear(float x, float y) const;

  static EffectImage fromPixmap(const Pixmap& pixmap);
  // An N32 premultiplied bitmap; nothing when the memory cannot be had.
  std::optional<Bitmap> toBitmap() const;
};

// One row of `width` premultiplied BGRA pixels as EffectImage::fromPixmap
// reads them, and back as EffectImage::toBitmap writes them.
void readPremulBgraRow(const std::uint8_t* bytes, Color4f* row, int width);
void writePremulBgraRow(const Color4f* row, std::uint8_t* bytes, int width);

// Runs body(y0, y1) over [0, rows) split into bands on up to
// hardware-concurrency threads (one band on the calling thread).
void parallelRows(int rows, const std::function<void(int y0, int y1)>& body);

}  // namespace qor::gfx
