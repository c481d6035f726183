// Colour kernels: each maps every pixel's unpremultiplied colour on its own
// (the adjustments' clarity and sharpness also look at a blurred copy).
// Alpha is kept unless a kernel says otherwise.
#include "engine/gfx/effects/kernels.h"

#include <array>
#include <bit>
#include <cmath>

#include "engine/gfx/effects/blur.h"
#include "engine/gfx/effects/kernel_support.h"
#include "engine/gfx/effects/runtime_effect.h"

namespace qor::gfx {

namespace {

using namespace kernels;

Color4f uniformColor4(const ImageKernelInput& in, std::string_view name, Color4f fallback) {
  const auto v = in.uniform(name);
  return v.size() == 4 ? Color4f{v[0], v[1], v[2], v[3]} : fallback;
}

// The sigma of the adjustments' clarity: a fiftieth of the picture's
// smaller side, at least 1.
float claritySigma(const ImageKernelInput& in) {
  return std::max(1.0f, float(std::min(in.image.extent.x, in.image.extent.y)) / 50.0f);
}

// Adjustments. c1 = M c + offset (M the 4x4 "colorMatrix", rows r, g, b, a);
// c2 = c1^(1 / gamma) per channel (gamma = 2^g, so g > 0 brightens);
// tones with l = luma(c2): c3 = c2 + 0.5 (shadows (1-l)^2 + highlights l^2)
//   + 0.25 (blacks (1-l)^4 + whites l^4);
// temperature: r += 0.1 T, b -= 0.1 T;
// detail: c4 = c3 + sharpness (c - blur(c, 1)) + clarity (c - blur(c, s/50))
//   with s the image's smaller side (unsharp masks of the input).
void adjustments(const ImageKernelInput& in, EffectImage& out) {
  const auto m = in.uniform("colorMatrix");
  const auto off = in.uniform("colorOffset");
  std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (m.size() == 16) std::copy(m.begin(), m.end(), matrix.begin());
  std::array<float, 4> offset{0, 0, 0, 0};
  if (off.size() == 4) std::copy(off.begin(), off.end(), offset.begin());
  const float gamma = in.uniformFloat("gamma", 1.0f);
  const float invGamma = gamma > 1e-6f && std::isfinite(gamma) ? 1.0f / gamma : 1.0f;
  const float shadows = in.uniformFloat("shadows"), highlights = in.uniformFloat("highlights");
  const float whites = in.uniformFloat("whites"), blacks = in.uniformFloat("blacks");
  const float temperature = in.uniformFloat("temperature");
  const float sharpness = in.uniformFloat("sharpness"), clarity = in.uniformFloat("clarity");
  EffectImage fine, coarse;
  if (sharpness != 0.0f) fine = blurEffectImage(in.image, 1.0f, 1.0f);
  if (clarity != 0.0f) {
    const float sigma = claritySigma(in);
    coarse = blurEffectImage(in.image, sigma, sigma, BlurWork::reducedWhereWide, in.reduced);
  }
  mapUnpremul(in.image, out, [&](Color4f c, int x, int y) {
    if (c.a <= 0.0f) return Color4f{};
    const float v[4] = {c.r, c.g, c.b, c.a};
    float r[4];
    for (int row = 0; row < 4; ++row) {
      r[row] = matrix[row * 4] * v[0] + matrix[row * 4 + 1] * v[1] + matrix[row * 4 + 2] * v[2] +
               matrix[row * 4 + 3] * v[3] + offset[row];
    }
    Color4f o{r[0], r[1], r[2], r[3]};
    if (invGamma != 1.0f) {
      o.r = std::pow(std::max(o.r, 0.0f), invGamma);
      o.g = std::pow(std::max(o.g, 0.0f), invGamma);
      o.b = std::pow(std::max(o.b, 0.0f), invGamma);
    }
    const float l = clamp01(luma(o));
    const float tone = 0.5f * (shadows * (1 - l) * (1 - l) + highlights * l * l) +
                       0.25f * (blacks * std::pow(1 - l, 4.0f) + whites * std::pow(l, 4.0f));
    o.r += tone + 0.1f * temperature;
    o.g += tone;
    o.b += tone - 0.1f * temperature;
    auto detail = [&](const EffectImage& blurred, float k) {
      if (blurred.empty()) return;
      const Color4f b = blurred.at(x, y).unpremul();
      o.r += k * (c.r - b.r);
      o.g += k * (c.g - b.g);
      o.b += k * (c.b - b.b);
    };
    detail(fine, sharpness);
    detail(coarse, clarity);
    return o;
  });
}

// The adjustments read around a pixel as far as their unsharp masks blur;
// beside the clarity's, as far as the sharpness' does.
FilterRect sharpnessReach(const ImageKernelInput& in, const FilterRect& needed) {
  if (in.uniformFloat("sharpness") == 0.0f) return needed;
  return unite(needed, blurInputFor(1.0f, 1.0f, in.image.extent, needed));
}
float claritySigmaWhereSet(const ImageKernelInput& in) {
  return in.uniformFloat("clarity") != 0.0f ? claritySigma(in) : 0.0f;
}
FilterRect adjustmentsReach(const ImageKernelInput& in, const FilterRect& needed) {
  FilterRect reach = sharpnessReach(in, needed);
  if (in.uniformFloat("clarity") != 0.0f) {
    const float sigma = claritySigma(in);
    reach = unite(reach, effectBlurInputFor(sigma, sigma, in.image.extent, needed));
  }
  return reach;
}

// Posterize: with L = max(2, round(levels)) levels per channel,
// c' = round(c (L - 1)) / (L - 1).
void posterize(const ImageKernelInput& in, EffectImage& out) {
  const float given = in.uniformFloat("levels", 2.0f);
  const float levels = std::isfinite(given) ? std::max(2.0f, std::round(given)) : 2.0f;
  const float steps = levels - 1.0f;
  mapUnpremul(in.image, out, [&](Color4f c, int, int) {
    auto q = [&](float v) { return std::round(clamp01(v) * steps) / steps; };
    return Color4f{q(c.r), q(c.g), q(c.b), c.a};
  });
}

// Recolor (also the green screen's key). With the chroma distance
// d = |CbCr(c) - CbCr(from)| + (1 - brightnessMatch) |Y(c) - Y(from)|,
// k = smoothstep(colorMatch, colorMatch + smoothness, d) (1 keeps the
// pixel): rgb' = mix(to.rgb, c.rgb, k), a' = c.a mix(to.a, 1, k); spill
// then pulls kept pixels near the key towards their luma:
// rgb'' = mix(rgb', Y(rgb'), spill (1 - smoothstep(colorMatch, colorMatch +
// 2 smoothness + 0.2, d))).
void recolor(const ImageKernelInput& in, EffectImage& out) {
  const auto fromRgb = in.uniform("fromRgb");
  const Color4f from = fromRgb.size() == 3 ? Color4f{fromRgb[0], fromRgb[1], fromRgb[2], 1} : Color4f{1, 1, 1, 1};
  const Color4f to = uniformColor4(in, "toRgba", {0, 0, 0, 0});
  const float match = in.uniformFloat("colorMatch"), brightness = in.uniformFloat("brightnessMatch");
  const float smooth = std::max(in.uniformFloat("smoothness"), 0.0f), spill = in.uniformFloat("spill");
  auto cb = [](const Color4f& c) { return -0.1146f * c.r - 0.3854f * c.g + 0.5f * c.b; };
  auto cr = [](const Color4f& c) { return 0.5f * c.r - 0.4542f * c.g - 0.0458f * c.b; };
  mapUnpremul(in.image, out, [&](Color4f c, int, int) {
    if (c.a <= 0.0f) return Color4f{};
    const float dc = std::hypot(cb(c) - cb(from), cr(c) - cr(from));
    const float d = dc + (1.0f - brightness) * std::fabs(luma(c) - luma(from));
    const float k = smoothstep(match, match + smooth, d);
    Color4f o{mix(to.r, c.r, k), mix(to.g, c.g, k), mix(to.b, c.b, k), c.a * mix(to.a, 1.0f, k)};
    if (spill > 0.0f) {
      const float s = spill * (1.0f - smoothstep(match, match + 2.0f * smooth + 0.2f, d));
      const float y = luma(o);
      o = {mix(o.r, y, s), mix(o.g, y, s), mix(o.b, y, s), o.a};
    }
    return o;
  });
}

// Duotone: with l = luma(c) and t = mix(darkColor, lightColor, l),
// rgb' = mix(c.rgb, t.rgb, intensity * t.a).
void duotone(const ImageKernelInput& in, EffectImage& out) {
  const Color4f light = uniformColor4(in, "lightColor", {1, 1, 1, 1});
  const Color4f dark = uniformColor4(in, "darkColor", {0, 0, 0, 1});
  const float intensity = in.uniformFloat("intensity");
  mapUnpremul(in.image, out, [&](Color4f c, int, int) {
    const float l = clamp01(luma(c));
    const Color4f t{mix(dark.r, light.r, l), mix(dark.g, light.g, l), mix(dark.b, light.b, l), mix(dark.a, light.a, l)};
    const float k = intensity * t.a;
    return Color4f{mix(c.r, t.r, k), mix(c.g, t.g, k), mix(c.b, t.b, k), c.a};
  });
}

// LUT: the "lookupTable" image holds N = tx * ty tiles (tileCount, two
// integers), tile i at column i % tx, row i / tx; within a tile red runs
// along x and green along y; blue picks the tile, interpolated between the
// two nearest: lut(c) = mix(T[floor(b (N-1))](r, g), T[ceil(...)](r, g), frac).
// rgb' = mix(c.rgb, lut(c), intensity). A missing or empty table, counts
// below 1 or a table smaller than its tiles leave the image unchanged.
void lutFilter(const ImageKernelInput& in, EffectImage& out) {
  const EffectImage* table = in.child("lookupTable");
  const auto counts = in.uniform("tileCount");
  const int tx = counts.size() == 2 ? std::bit_cast<std::int32_t>(counts[0]) : 0;
  const int ty = counts.size() == 2 ? std::bit_cast<std::int32_t>(counts[1]) : 0;
  if (table == nullptr || table->empty() || tx < 1 || ty < 1 || tx > table->width || ty > table->height) {
    out = in.image;
    return;
  }
  const float intensity = in.uniformFloat("intensity", 1.0f);
  const int n = tx * ty;
  const float tileW = float(table->width) / float(tx), tileH = float(table->height) / float(ty);
  auto tileColor = [&](int tile, float r, float g) {
    const float x0 = float(tile % tx) * tileW, y0 = float(tile / tx) * tileH;
    const float x = x0 + 0.5f + r * (tileW - 1.0f), y = y0 + 0.5f + g * (tileH - 1.0f);
    return table->bilinear(x, y).unpremul();
  };
  mapUnpremul(in.image, out, [&](Color4f c, int, int) {
    const float r = clamp01(c.r), g = clamp01(c.g), b = clamp01(c.b) * float(n - 1);
    const int lo = static_cast<int>(std::floor(b)), hi = std::min(lo + 1, n - 1);
    const float f = b - float(lo);
    const Color4f a = tileColor(lo, r, g), z = tileColor(hi, r, g);
    const Color4f l{mix(a.r, z.r, f), mix(a.g, z.g, f), mix(a.b, z.b, f), 1};
    return Color4f{mix(c.r, l.r, intensity), mix(c.g, l.g, intensity), mix(c.b, l.b, intensity), c.a};
  });
}

// Vignette: with d = 2 |p / imageSize - 0.5| (0 at the centre, sqrt 2 in
// the corners), k = clamp(d^2 / (2 max(offset, 1e-3)), 0, 1):
// rgb' = rgb (1 - darkness k).
void vignette(const ImageKernelInput& in, EffectImage& out) {
  const auto size = in.uniform("imageSize");
  const float w = size.size() == 2 && size[0] > 0 ? size[0] : float(in.image.extent.x);
  const float h = size.size() == 2 && size[1] > 0 ? size[1] : float(in.image.extent.y);
  const float offset = std::max(in.uniformFloat("offset", 1.0f), 1e-3f), darkness = in.uniformFloat("darkness");
  mapUnpremul(in.image, out, [&](Color4f c, int x, int y) {
    const glm::vec2 p = in.image.centreOf(x, y);
    const float dx = 2.0f * (p.x / w - 0.5f), dy = 2.0f * (p.y / h - 0.5f);
    const float k = clamp01((dx * dx + dy * dy) / (2.0f * offset));
    const float f = 1.0f - darkness * k;
    return Color4f{c.r * f, c.g * f, c.b * f, c.a};
  });
}

// Half tone: a grid of cells of side s = 4 + 28 scale pixels, turned by
// angle * 2 pi; in each cell a black dot of radius (s / sqrt 2) sqrt(1 - l)
// on white, l the luma of the input at the cell's centre; edges
// antialiased over one pixel. Alpha is kept.
float halfToneCell(const ImageKernelInput& in) { return 4.0f + 28.0f * clamp01(in.uniformFloat("scale", 0.5f)); }

void halfTone(const ImageKernelInput& in, EffectImage& out) {
  const float cell = halfToneCell(in);
  const float angle = in.uniformFloat("angle") * 6.2831853f;
  const float cs = std::cos(angle), sn = std::sin(angle);
  mapUnpremul(in.image, out, [&](Color4f c, int x, int y) {
    const glm::vec2 p = in.image.centreOf(x, y);
    const float px = p.x, py = p.y;
    const float u = cs * px + sn * py, v = -sn * px + cs * py;  // rotated coordinates
    const float cu = (std::floor(u / cell) + 0.5f) * cell, cv = (std::floor(v / cell) + 0.5f) * cell;
    const float centreX = cs * cu - sn * cv, centreY = sn * cu + cs * cv;
    const float l = clamp01(luma(in.image.clamped(centreX, centreY).unpremul()));
    const float radius = cell / std::sqrt(2.0f) * std::sqrt(1.0f - l);
    const float dist = std::hypot(u - cu, v - cv);
    const float paper = smoothstep(radius - 0.5f, radius + 0.5f, dist);
    return Color4f{paper, paper, paper, c.a};
  });
}

// A cell's centre lies within half the cell's diagonal of each of its points.
FilterRect halfToneReach(const ImageKernelInput& in, const FilterRect& needed) {
  const float halfDiagonal = halfToneCell(in) * 0.7072f;
  return grownBy(needed, halfDiagonal, halfDiagonal);
}

}  // namespace

void registerColourKernels() {
  // Two blurred copies, the blur of the second holding two more while it
  // runs where its sigma reaches across most of the picture.
  RuntimeKernelRegistry::addImageKernel("adjustments", adjustments, adjustmentsReach, 3,
                                       {claritySigmaWhereSet, sharpnessReach});
  RuntimeKernelRegistry::addImageKernel("posterize", posterize, pointwise);
  RuntimeKernelRegistry::addImageKernel("recolor", recolor, pointwise);
  RuntimeKernelRegistry::addImageKernel("duotone_filter", duotone, pointwise);
  RuntimeKernelRegistry::addImageKernel("lut_filter", lutFilter, pointwise);
  RuntimeKernelRegistry::addImageKernel("vignette", vignette, pointwise);
  RuntimeKernelRegistry::addImageKernel("half_tone", halfTone, halfToneReach);
}

}  // namespace qor::gfx
