// Image filters: operations on the pixels of a layer as a whole (blur,
// shadows, offsets, shading). They work in the layer's device space; their
// lengths are given in user space and scale with the matrix.
#pragma once

#include <memory>
#include <optional>

#include <glm/vec2.hpp>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/core/matrix.h"

namespace qor::gfx {

// A rectangle of device pixels, [x0, x1) x [y0, y1).
struct FilterRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
};

FilterRect intersect(const FilterRect& a, const FilterRect& b);
FilterRect unite(const FilterRect& a, const FilterRect& b);
// `r` grown by `dx` pixels on the left and right and `dy` above and below
// (negative amounts count as 0); the sides stay within +-2^30.
FilterRect outset(const FilterRect& r, int dx, int dy);
// A length in pixels as the whole pixels that cover it: 0 for negative or
// non-finite lengths (NaN), at most 2^30.
int coveringPixels(float length);
// The device pixels a user-space rectangle covers under `ctm`.
FilterRect deviceBounds(const Matrix& ctm, float l, float t, float r, float b);

// Premultiplied BGRA pixels whose top-left pixel is device pixel `origin`.
struct FilterResult {
  Bitmap pixels;
  glm::ivec2 origin{0, 0};

  FilterRect bounds() const { return {origin.x, origin.y, origin.x + pixels.width(), origin.y + pixels.height()}; }
  // The premultiplied pixel word at device (x, y); 0 outside.
  std::uint32_t at(int x, int y) const;
};

class ImageFilter {
 public:
  virtual ~ImageFilter() = default;

  // A copy of `src` as a result (the default input of every filter).
  static std::optional<FilterResult> copyOf(const Pixmap& src, glm::ivec2 origin);
  // The input's result: `input` applied to the source, or the source itself
  // when `input` is null.
  static std::optional<FilterResult> evaluateInput(const ImageFilter* input, const Pixmap& src, glm::ivec2 origin,
                                                   const Matrix& ctm, const FilterRect& needed);

  // Filters `src` (premultiplied BGRA, top-left at device pixel `origin`)
  // under the layer's matrix `ctm`; only the device pixels of `needed`
  // matter to the caller. Nothing when the result is empty or memory runs
  // out.
  virtual std::optional<FilterResult> filter(const Pixmap& src, glm::ivec2 origin, const Matrix& ctm,
                                             const FilterRect& needed) const = 0;
};

}  // namespace qor::gfx
