// The box passes of the effect blur (blur.h, blur_rows.h): three per
// axis whose variances add up to the Gaussian's, edges mirrored, each a
// running sum so that its cost does not grow with its radius.
#pragma once

#include <algorithm>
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

// A running sum of colours, in doubles: a float sum that has run over a
// long line keeps a rounding residue where the colours it sums come back
// to transparent (alpha and colours of 1e-8 or so, of either sign), whose
// unpremultiplied colour is anything; the residue of a double sum lies far
// below the least colour the blur gives out (toPremulRange).
struct ColourSum {
  double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
  void add(const Color4f& c) { r += c.r, g += c.g, b += c.b, a += c.a; }
  void step(const Color4f& in, const Color4f& out) {
    r += double(in.r) - double(out.r), g += double(in.g) - double(out.g), b += double(in.b) - double(out.b),
        a += double(in.a) - double(out.a);
  }
  Color4f scaled(double scale) const {
    return {float(r * scale), float(g * scale), float(b * scale), float(a * scale)};
  }
};

// A blurred premultiplied colour within the premultiplied range: alpha in
// [0, 1], each colour in [0, alpha], and transparent where alpha is below
// what a sum's rounding leaves (a blur of nothing).
inline Color4f toPremulRange(const Color4f& c) {
  constexpr float kLeast = 1.0f / float(1 << 24);
  if (!(c.a >= kLeast)) return {};
  const float a = std::min(c.a, 1.0f);
  return {std::clamp(c.r, 0.0f, a), std::clamp(c.g, 0.0f, a), std::clamp(c.b, 0.0f, a), a};
}

// The running sums of columns [x0, x1) of a vertical box pass: started
// from the rows mirror(k) for k in [-radius, radius] of `row(k)`.
template <typename Row>
void startColumnSums(ColourSum* sums, int x0, int x1, int radius, int height, const Row& row) {
  for (int k = -radius; k <= radius; ++k) {
    const Color4f* r = row(mirror(k, height));
    for (int x = x0; x < x1; ++x) sums[x].add(r[x]);
  }
}

// The sums' step from one output row to the next: `add` comes in, `sub`
// goes.
inline void stepColumnSums(ColourSum* sums, int x0, int x1, const Color4f* add, const Color4f* sub) {
  for (int x = x0; x < x1; ++x) sums[x].step(add[x], sub[x]);
}

inline void scaledColumnSums(const ColourSum* sums, int x0, int x1, double scale, Color4f* out) {
  for (int x = x0; x < x1; ++x) out[x] = sums[x].scaled(scale);
}

}  // namespace qor::gfx::box_blur
