#include "engine/gfx/effects/kernels.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/gfx/effects/kernel_support.h"
#include "engine/gfx/effects/runtime_effect.h"

namespace qor::gfx {

namespace {

float smoothstep(float e0, float e1, float x) {
  if (e1 == e0) return x < e0 ? 0.0f : 1.0f;
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

Color4f uniformColor(const RuntimeKernelInput& in, const char* name, Color4f fallback) {
  const auto v = in.uniform(name);
  return v.size() == 4 ? Color4f{v[0], v[1], v[2], v[3]} : fallback;
}

float uniformFloat(const RuntimeKernelInput& in, const char* name, float fallback) {
  const auto v = in.uniform(name);
  return v.size() == 1 ? v[0] : fallback;
}

// Diagonal stripes over the background colour: lines a tenth of the image
// width apart (in design units scaled by scaleX, scaleY) of a translucent
// mid grey, so that they show over a transparent background too, edges
// softened over `smoothness`.
Color4f placeholderOverlayLines(const RuntimeKernelInput& in) {
  const Color4f bg = uniformColor(in, "backgroundColor", {0.9f, 0.9f, 0.9f, 1});
  const float width = std::max(uniformFloat(in, "imageWidth", 100), 1e-3f);
  const float sx = uniformFloat(in, "scaleX", 1), sy = uniformFloat(in, "scaleY", 1);
  const float smooth = std::max(uniformFloat(in, "smoothness", 1), 1e-3f);
  const float period = width / 10.0f;
  const float d = in.coord.x * sx + in.coord.y * sy;
  const float phase = std::abs(std::fmod(d, period) / period - 0.5f) * period;  // distance to the line centre
  const float line = 1.0f - smoothstep(period * 0.1f - smooth, period * 0.1f + smooth, phase);
  const float ink = 0.25f * line;
  const Color4f under = bg.premul();
  return Color4f{under.r * (1.0f - ink) + 0.5f * ink, under.g * (1.0f - ink) + 0.5f * ink,
                 under.b * (1.0f - ink) + 0.5f * ink, under.a * (1.0f - ink) + ink};
}

// Colours of the child close to `maskColor` are multiplied by (or, with
// replaceInsteadMultiply.x set, replaced by) `maskMultiplier`; the others
// likewise by `notMaskMultiplier` with replaceInsteadMultiply.y.
Color4f maskColor(const RuntimeKernelInput& in) {
  const Color4f c = in.child(0, in.coord).unpremul();
  const Color4f mask = uniformColor(in, "maskColor", {0, 0, 0, 0});
  const Color4f inMul = uniformColor(in, "maskMultiplier", {1, 1, 1, 1});
  const Color4f outMul = uniformColor(in, "notMaskMultiplier", {1, 1, 1, 1});
  const auto replace = in.uniform("replaceInsteadMultiply");
  const bool replaceIn = replace.size() == 2 && replace[0] > 0.5f, replaceOut = replace.size() == 2 && replace[1] > 0.5f;
  const float dist = std::abs(c.r - mask.r) + std::abs(c.g - mask.g) + std::abs(c.b - mask.b);
  const bool masked = dist < 3.0f / 255.0f;
  const Color4f& m = masked ? inMul : outMul;
  const bool rep = masked ? replaceIn : replaceOut;
  const Color4f out = rep ? Color4f{m.r, m.g, m.b, m.a * c.a} : Color4f{c.r * m.r, c.g * m.g, c.b * m.b, c.a * m.a};
  return Color4f{std::clamp(out.r, 0.0f, 1.0f), std::clamp(out.g, 0.0f, 1.0f), std::clamp(out.b, 0.0f, 1.0f),
                 std::clamp(out.a, 0.0f, 1.0f)}.premul();
}

}  // namespace

void registerEffectKernels() {
  static std::once_flag once;
  std::call_once(once, [] {
    RuntimeKernelRegistry::add("placeholder_overlay_lines", placeholderOverlayLines, kernels::pointwise);
    RuntimeKernelRegistry::add("mask_color", maskColor, kernels::pointwise);
    registerColourKernels();
    registerPixelKernels();
    registerNeighbourhoodKernels();
  });
}

}  // namespace qor::gfx
