// Small helpers shared by the effect kernels: per-pixel colour maps over a
// whole image, luma, smoothstep and clamping.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/gfx/effects/image.h"
#include "engine/gfx/effects/runtime_effect.h"

namespace qor::gfx::kernels {

inline float clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
inline float smoothstep(float e0, float e1, float x) {
  if (e1 == e0) return x < e0 ? 0.0f : 1.0f;
  const float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}
inline float mix(float a, float b, float t) { return a + (b - a) * t; }
// Rec. 709 luma of an unpremultiplied colour.
inline float luma(const Color4f& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
// The image size a kernel works in: the "imageSize" uniform when it holds two
// positive numbers, else the size of the input's picture; at least one pixel
// each way.
inline glm::vec2 imageSizeOf(const ImageKernelInput& in) {
  const auto v = in.uniform("imageSize");
  const float w = v.size() == 2 && v[0] > 0 && std::isfinite(v[0]) ? v[0] : float(in.image.extent.x);
  const float h = v.size() == 2 && v[1] > 0 && std::isfinite(v[1]) ? v[1] : float(in.image.extent.y);
  return {std::max(w, 1.0f), std::max(h, 1.0f)};
}
// The picture's size in pixels, as floats.
inline glm::vec2 pictureSizeOf(const EffectImage& image) { return {float(image.extent.x), float(image.extent.y)}; }

// Reaches: the pixels needed grown by whole pixels that cover `dx` and `dy`
// (a kernel that reads a point between pixel centres reads the pixel on each
// side, hence one more), and a kernel that reads only the pixel it writes.
inline FilterRect grownBy(const FilterRect& needed, float dx, float dy) {
  return outset(needed, coveringPixels(std::fabs(dx)) + 1, coveringPixels(std::fabs(dy)) + 1);
}
inline FilterRect pointwise(const ImageKernelInput&, const FilterRect& needed) { return needed; }
inline Color4f clampColor(const Color4f& c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)}; }

// out = premul(f(unpremul(in))) at every pixel, rows in parallel. `f` takes
// the unpremultiplied colour and the image's own pixel indices x, y
// (in.centreOf gives the point in the picture); transparent pixels are
// passed to it too (as transparent black).
template <typename F>
void mapUnpremul(const EffectImage& in, EffectImage& out, F&& f) {
  parallelRows(in.height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < in.width; ++x) out.at(x, y) = clampColor(f(in.at(x, y).unpremul(), x, y)).premul();
    }
  });
}

// out(x, y) = f(x, y) for every pixel (the image's own indices), rows in
// parallel; `f` returns a premultiplied colour.
template <typename F>
void generate(EffectImage& out, F&& f) {
  parallelRows(out.height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < out.width; ++x) out.at(x, y) = f(x, y);
    }
  });
}

}  // namespace qor::gfx::kernels
