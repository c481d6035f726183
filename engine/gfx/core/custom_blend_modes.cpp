// The custom blend modes of the design tools (blendCustom).
#include <algorithm>

#include "engine/gfx/core/blender.h"

namespace qor::gfx {

namespace {

struct BlendRGB {
  float r, g, b;
};

float blendLum(BlendRGB c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

float vividLight(float s, float d) {
  if (s > 0.5f) {
    const float k = (s - 0.5f) * 2;
    // Comes before the k test, so that d = 0 gives 0 even at s = 1, where the quotient would be 0
    // / 0.
    if (d == 0) return 0;
    if (k >= 1) return 1;  // the quotient is infinite; the clamp decides
    return std::min(1.0f, d / (1 - k));
  }
  const float k = 2 * s;
  if (d == 1) return 1;
  if (k <= 0) return 0;
  return std::max(0.0f, 1 - (1 - d) / k);
}

float channel(CustomBlendMode mode, float s, float d) {
  switch (mode) {
    case CustomBlendMode::LinearBurn: return std::max(s + d - 1, 0.0f);
    case CustomBlendMode::LinearDodge: return std::min(s + d, 1.0f);
    case CustomBlendMode::VividLight: return vividLight(s, d);
    case CustomBlendMode::LinearLight: return s > 0.5f ? std::min(1.0f, d + (s - 0.5f) * 2) : std::max(0.0f, d + 2 * s - 1);
    // Holds d within [2s - 1, 2s]: for s = 0.7 the range is 0.4 to 1.4, so d = 0.2 is raised to
    // 0.4.
    case CustomBlendMode::PinLight: {
      float v = d;
      if (d > 2 * s) {
        v = 2 * s;
      } else if (d < 2 * s - 1) {
        v = 2 * s - 1;
      }
      return std::clamp(v, 0.0f, 1.0f);
    }
    case CustomBlendMode::HardMix: return vividLight(s, d) < 0.5f ? 0.0f : 1.0f;
    case CustomBlendMode::Subtract: return std::max(0.0f, d - s);
    case CustomBlendMode::Divide: return s > 0 ? std::min(1.0f, d / s) : 1.0f;
    // DarkenColor and LightenColor compare whole colours, so blendCustom settles them without
    // coming here.
    default: return d;
  }
}

}  // namespace

Color4f blendCustom(CustomBlendMode mode, const Color4f& src, const Color4f& dst) {
  auto unpremul = [](const Color4f& c) {
    return c.a > 0 ? BlendRGB{c.r / c.a, c.g / c.a, c.b / c.a} : BlendRGB{c.r, c.g, c.b};
  };
  const BlendRGB S = unpremul(src), D = unpremul(dst);
  BlendRGB B;
  if (mode == CustomBlendMode::DarkenColor) {
    // One colour is taken whole, never a mix of channels; on equal luminance the destination is
    // kept.
    B = blendLum(S) < blendLum(D) ? S : D;
  } else if (mode == CustomBlendMode::LightenColor) {
    B = blendLum(S) > blendLum(D) ? S : D;
  } else {
    B = {channel(mode, S.r, D.r), channel(mode, S.g, D.g), channel(mode, S.b, D.b)};
  }
  const float sa = src.a, da = dst.a;
  const float a = sa + da * (1 - sa);
  const float div = a > 0 ? a : 1;
  // S and D are unpremultiplied here, hence the extra factors sa and da. `div` is 1 at zero total
  // alpha, which avoids 0 / 0.
  auto mix = [&](float b, float s, float d) { return (b * sa * da + s * sa * (1 - da) + d * da * (1 - sa)) / div * a; };
  return {mix(B.r, S.r, D.r), mix(B.g, S.g, D.g), mix(B.b, S.b, D.b), a};
}

}  // namespace qor::gfx
