// Neighbourhood kernels: each output pixel depends on an area of the input
// (a blurred copy, the 3 x 3 gradient, samples along a line, a cell).
// Blurs go through blurEffectImage, whose cost does not grow with the
// radius.
#include <cmath>

#include "engine/gfx/effects/blur.h"
#include "engine/gfx/effects/kernel_support.h"
#include "engine/gfx/effects/kernels.h"
#include "engine/gfx/effects/runtime_effect.h"

namespace qor::gfx {

namespace {

using namespace kernels;

// Luma of the unpremultiplied colour at (x, y), clamped to the edge, times
// its alpha (so transparent areas count as dark).
float lumaAt(const EffectImage& image, int x, int y) {
  const Color4f c = image.at(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
  return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;  // premultiplied: luma times alpha
}

// The Sobel gradient magnitude of the premultiplied luma.
float edge(const EffectImage& image, int x, int y) {
  const float tl = lumaAt(image, x - 1, y - 1), t = lumaAt(image, x, y - 1), tr = lumaAt(image, x + 1, y - 1);
  const float l = lumaAt(image, x - 1, y), r = lumaAt(image, x + 1, y);
  const float bl = lumaAt(image, x - 1, y + 1), b = lumaAt(image, x, y + 1), br = lumaAt(image, x + 1, y + 1);
  const float gx = (tr + 2 * r + br) - (tl + 2 * l + bl), gy = (bl + 2 * b + br) - (tl + 2 * t + tr);
  return std::sqrt(gx * gx + gy * gy);
}

float glowSigma(const ImageKernelInput& in) {
  return std::max(in.uniformFloat("size", 4.0f), 0.0f) * float(std::min(in.image.extent.x, in.image.extent.y)) /
         200.0f;
}

// Glow: G = blur(c, sigma = size * min(w, h) / 200); base = c (1 - darkness);
// rgb' = 1 - (1 - base.rgb)(1 - amount G.rgb) (a screen of the glow),
// a' = max(c.a, amount G.a); on premultiplied colours.
void glow(const ImageKernelInput& in, EffectImage& out) {
  const float sigma = glowSigma(in);
  const float amount = in.uniformFloat("amount"), darkness = clamp01(in.uniformFloat("darkness"));
  const EffectImage blurred = blurEffectImage(in.image, sigma, sigma, BlurWork::reducedWhereWide, in.reduced);
  generate(out, [&](int x, int y) {
    const Color4f c = in.image.at(x, y), g = blurred.at(x, y);
    const float a = clamp01(std::max(c.a, amount * g.a));
    auto screen = [&](float base, float glowed) { return std::min(a, 1.0f - (1.0f - base) * (1.0f - amount * glowed)); };
    const float k = 1.0f - darkness;
    return Color4f{screen(c.r * k, g.r), screen(c.g * k, g.g), screen(c.b * k, g.b), a};
  });
}

// Tilt-shift: B = blur(c, sigma = amount * h * 2); the band around
// y = position * h stays sharp: c' = mix(c, B, smoothstep(0.05, 0.35,
// |y / h - position|)).
float tiltShiftSigma(const ImageKernelInput& in) {
  return std::max(in.uniformFloat("amount"), 0.0f) * imageSizeOf(in).y * 2.0f;
}

void tiltShift(const ImageKernelInput& in, EffectImage& out) {
  const float sigma = tiltShiftSigma(in);
  const float position = in.uniformFloat("position", 0.4f);
  const EffectImage blurred = blurEffectImage(in.image, sigma, sigma, BlurWork::reducedWhereWide, in.reduced);
  const float h = float(in.image.extent.y);
  generate(out, [&](int x, int y) {
    const float k = smoothstep(0.05f, 0.35f, std::fabs(in.image.centreOf(x, y).y / h - position));
    const Color4f c = in.image.at(x, y), b = blurred.at(x, y);
    return Color4f{mix(c.r, b.r, k), mix(c.g, b.g, k), mix(c.b, b.b, k), mix(c.a, b.a, k)};
  });
}

// Outliner: e = clamp(8 amount |Sobel(luma)|); line = 1 - e;
// rgb' = mix(line, c.rgb line, passthrough) on unpremultiplied colour;
// alpha kept.
void outliner(const ImageKernelInput& in, EffectImage& out) {
  const float amount = in.uniformFloat("amount"), passthrough = clamp01(in.uniformFloat("passthrough"));
  mapUnpremul(in.image, out, [&](Color4f c, int x, int y) {
    const float line = 1.0f - clamp01(8.0f * amount * edge(in.image, x, y));
    return Color4f{mix(line, c.r * line, passthrough), mix(line, c.g * line, passthrough),
                   mix(line, c.b * line, passthrough), c.a};
  });
}

// Sharpie: flat marker colours (each channel posterized to 4 levels) with
// dark strokes where the luma changes: rgb' = flat * (1 - clamp(4 |Sobel|)).
void sharpie(const ImageKernelInput& in, EffectImage& out) {
  mapUnpremul(in.image, out, [&](Color4f c, int x, int y) {
    const float ink = 1.0f - clamp01(4.0f * edge(in.image, x, y));
    auto flat = [](float v) { return std::round(clamp01(v) * 3.0f) / 3.0f; };
    return Color4f{flat(c.r) * ink, flat(c.g) * ink, flat(c.b) * ink, c.a};
  });
}

// Linocut: horizontal cuts of period p = 2 + 14 scale * min(w, h) / 500
// pixels; a pixel is ink (black) where luma < 0.5 + 0.45 sin(2 pi y / p),
// paper (white) otherwise, with one pixel of antialiasing; alpha kept.
void linocut(const ImageKernelInput& in, EffectImage& out) {
  const glm::vec2 size = imageSizeOf(in);
  const float period = 2.0f + 14.0f * clamp01(in.uniformFloat("scale", 0.5f)) * std::min(size.x, size.y) / 500.0f;
  mapUnpremul(in.image, out, [&](Color4f c, int x, int y) {
    const float threshold = 0.5f + 0.45f * std::sin(6.2831853f * in.image.centreOf(x, y).y / period);
    const float paper = smoothstep(threshold - 0.05f, threshold + 0.05f, luma(c));
    return Color4f{paper, paper, paper, c.a};
  });
}

constexpr int kExtrudeSamples = 24;

float extrudeAmount(const ImageKernelInput& in) {
  return in.uniformFloat("amount") * 0.5f * (0.75f + 0.25f * std::sin(6.2831853f * in.uniformFloat("time")));
}

// Extrude blur: the mean of 24 reads along the line towards the centre,
// read i at centre + (p - centre)(1 - amount 0.5 i / 23 (0.75 + 0.25 sin(2 pi time))).
void extrudeBlur(const ImageKernelInput& in, EffectImage& out) {
  constexpr int kSamples = kExtrudeSamples;
  const float amount = extrudeAmount(in);
  const float cx = in.image.extent.x * 0.5f, cy = in.image.extent.y * 0.5f;
  generate(out, [&](int x, int y) {
    const glm::vec2 p = in.image.centreOf(x, y);
    const float dx = p.x - cx, dy = p.y - cy;
    Color4f sum;
    for (int i = 0; i < kSamples; ++i) {
      const float s = 1.0f - amount * float(i) / float(kSamples - 1);
      const Color4f c = in.image.bilinear(cx + dx * s, cy + dy * s);
      sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
    }
    return Color4f{sum.r / kSamples, sum.g / kSamples, sum.b / kSamples, sum.a / kSamples};
  });
}

// Dot pattern: `dots` cells across the width (at least 1), square cells;
// in each a disc of radius size * cell / 2 in the colour at the cell's
// centre, its edge softened over blur * cell / 2 (at least half a pixel);
// transparent between the discs.
float dotCell(const ImageKernelInput& in) {
  const float dots = std::max(1.0f, std::round(in.uniformFloat("dots", 30.0f)));
  return std::max(float(in.image.extent.x) / dots, 1.0f);
}

void dotPattern(const ImageKernelInput& in, EffectImage& out) {
  const float cell = dotCell(in);
  const float radius = clamp01(in.uniformFloat("size", 0.5f)) * cell * 0.5f;
  const float soft = std::max(clamp01(in.uniformFloat("blur")) * cell * 0.5f, 0.5f);
  generate(out, [&](int x, int y) {
    const int px = in.image.origin.x + x, py = in.image.origin.y + y;
    const float cx = (std::floor(px / cell) + 0.5f) * cell, cy = (std::floor(py / cell) + 0.5f) * cell;
    const float d = std::hypot(px + 0.5f - cx, py + 0.5f - cy);
    const float cover = 1.0f - smoothstep(radius - soft, radius + soft, d);
    const Color4f c = in.image.clamped(cx, cy);
    return Color4f{c.r * cover, c.g * cover, c.b * cover, c.a * cover};
  });
}

// The reaches of the kernels above, by the same numbers.
FilterRect glowReach(const ImageKernelInput& in, const FilterRect& needed) {
  const float sigma = glowSigma(in);
  return effectBlurInputFor(sigma, sigma, in.image.extent, needed);
}
FilterRect tiltShiftReach(const ImageKernelInput& in, const FilterRect& needed) {
  const float sigma = tiltShiftSigma(in);
  return effectBlurInputFor(sigma, sigma, in.image.extent, needed);
}
// The 3 x 3 gradient.
FilterRect edgeReach(const ImageKernelInput&, const FilterRect& needed) { return outset(needed, 1, 1); }
// Every read lies on the way from a point towards the centre, up to the
// point scaled by 1 - amount about the centre: within the needed pixels and
// their copy scaled so.
FilterRect extrudeBlurReach(const ImageKernelInput& in, const FilterRect& needed) {
  const float amount = extrudeAmount(in);
  if (!std::isfinite(amount)) return {0, 0, in.image.extent.x, in.image.extent.y};
  const float cx = in.image.extent.x * 0.5f, cy = in.image.extent.y * 0.5f;
  const float last = 1.0f - amount;
  auto scaled = [last](float v, float c) { return c + (v - c) * last; };
  const float x0 = scaled(float(needed.x0), cx), x1 = scaled(float(needed.x1), cx);
  const float y0 = scaled(float(needed.y0), cy), y1 = scaled(float(needed.y1), cy);
  const FilterRect reads{int(std::clamp(std::floor(std::min(x0, x1)), -1e8f, 1e8f)),
                         int(std::clamp(std::floor(std::min(y0, y1)), -1e8f, 1e8f)),
                         int(std::clamp(std::ceil(std::max(x0, x1)), -1e8f, 1e8f)),
                         int(std::clamp(std::ceil(std::max(y0, y1)), -1e8f, 1e8f))};
  return outset(unite(needed, reads), 1, 1);
}
// Each pixel reads the pixel at its cell's centre (within the picture): the
// cells of the first and last needed pixels, each way, bound the reads.
FilterRect dotPatternReach(const ImageKernelInput& in, const FilterRect& needed) {
  const float cell = dotCell(in);
  // The pixel that pixel `p` reads along an axis of `extent` pixels, as the
  // kernel finds it.
  const auto read = [cell](int p, int extent) {
    const float centre = (std::floor(p / cell) + 0.5f) * cell;
    return int(std::clamp(std::floor(centre), 0.0f, float(std::max(extent - 1, 0))));
  };
  if (needed.empty()) return needed;
  const FilterRect reads{read(needed.x0, in.image.extent.x), read(needed.y0, in.image.extent.y),
                         read(needed.x1 - 1, in.image.extent.x) + 1, read(needed.y1 - 1, in.image.extent.y) + 1};
  return outset(unite(needed, reads), 1, 1);
}

}  // namespace

void registerNeighbourhoodKernels() {
  // Each holds a blurred copy, and the blur two copies while its sigma
  // reaches across most of the picture (blur_rows.h).
  // Beside their blurs they read each pixel alone.
  RuntimeKernelRegistry::addImageKernel("glow", glow, glowReach, 2, {glowSigma, pointwise});
  RuntimeKernelRegistry::addImageKernel("tiltshift", tiltShift, tiltShiftReach, 2, {tiltShiftSigma, pointwise});
  RuntimeKernelRegistry::addImageKernel("outliner", outliner, edgeReach);
  RuntimeKernelRegistry::addImageKernel("sharpie", sharpie, edgeReach);
  RuntimeKernelRegistry::addImageKernel("linocut", linocut, pointwise);
  RuntimeKernelRegistry::addImageKernel("extrude_blur", extrudeBlur, extrudeBlurReach);
  RuntimeKernelRegistry::addImageKernel("dot_pattern", dotPattern, dotPatternReach);
}

}  // namespace qor::gfx
