// The box passes of the effect blur (blur.h, blur_rows.h): three per
// axis whose variances add up to the Gaussian's, edges mirrored, each a
// running sum so that its cost does not grow with its radius.
#pragma once

#include <cstddef>

#include "engine/gfx/core/color4f.h"

namespace qor::gfx::box_blur {

// The box radii of a blur of `sigma` in a picture whose larger side is
// `largerSide` (the sigma capped at twice that); false for an axis the blur
// leaves alone (a sigma below 0.5 or not finite).
bool axisRadii(float sigma, int largerSide, int radii[3]);

// Index `i` of a line of `n` samples mirrored at its ends.
int mirror(int i, int n);

// One box pass of `radius` over a line of `length` samples, sample k at
// in[k * stride], into out likewise.
void boxLine(const Color4f* in, Color4f* out, int length, std::size_t stride, int radius);

// The running sums of columns [x0, x1) of a vertical box pass: started
// from the rows mirror(k) for k in [-radius, radius] of `row(k)`.
template <typename Row>
void startColumnSums(Color4f* sums, int x0, int x1, int radius, int height, const Row& row) {
  for (int k = -radius; k <= radius; ++k) {
    const Color4f* r = row(mirror(k, height));
    for (int x = x0; x < x1; ++x) {
      Color4f& s = sums[x];
      s = {s.r + r[x].r, s.g + r[x].g, s.b + r[x].b, s.a + r[x].a};
    }
  }
}

// The sums' step from one output row to the next: `add` comes in, `sub`
// goes.
inline void stepColumnSums(Color4f* sums, int x0, int x1, const Color4f* add, const Color4f* sub) {
  for (int x = x0; x < x1; ++x) {
    Color4f& s = sums[x];
    s = {s.r + add[x].r - sub[x].r, s.g + add[x].g - sub[x].g, s.b + add[x].b - sub[x].b, s.a + add[x].a - sub[x].a};
  }
}

inline void scaledColumnSums(const Color4f* sums, int x0, int x1, float scale, Color4f* out) {
  for (int x = x0; x < x1; ++x) {
    const Color4f& s = sums[x];
    out[x] = {s.r * scale, s.g * scale, s.b * scale, s.a * scale};
  }
}

}  // namespace qor::gfx::box_blur
