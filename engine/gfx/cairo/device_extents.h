// Whole-pixel rectangles on a Cairo target and the matrices between a
// canvas and a Cairo context: the device extents of a context's clip, and
// a canvas matrix as Cairo's and set on a context. Shared by the canvas's
// drawing steps.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "engine/gfx/core/matrix.h"

namespace qor::gfx::cairo_draw {

// A rectangle of device pixels, [x0, x1) by [y0, y1).
struct IRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  IRect intersect(const IRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

inline IRect roundOut(double l, double t, double r, double b) {
  auto c = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
  return {c(std::floor(l)), c(std::floor(t)), c(std::ceil(r)), c(std::ceil(b))};
}

// The device extents of the clip.
IRect clipExtents(cairo_t* cr);

cairo_matrix_t toCairo(const Matrix& m);

// Sets `m` as the context's matrix; false when it cannot be used (singular
// or not finite).
bool applyMatrix(cairo_t* cr, const Matrix& m);

}  // namespace qor::gfx::cairo_draw
