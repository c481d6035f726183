/*
 * Blends two premultiplied colours under a built-in mode. blendColors picks the formula: the modes
 * from Clear to Modulate work straight on premultiplied values, while the rest go through
 * separable, which applies one function per channel, or nonSeparable, which trades luminance and
 * saturation between whole colours. Both divide alpha out only for the blend function and weight
 * its result back in, so alpha comes out as in source-over. Every result passes through
 * clampChannels01 last.
 */
#include "engine/gfx/core/blend_mode.h"

#include <algorithm>
#include <cmath>

namespace qor::gfx {

namespace {

// Blend functions of the separable modes on unpremultiplied channels.
using Sep = float (*)(float s, float d);

float screen(float s, float d) { return s + d - s * d; }
float multiply(float s, float d) { return s * d; }
float darken(float s, float d) { return std::min(s, d); }
float lighten(float s, float d) { return std::max(s, d); }
float difference(float s, float d) { return std::abs(s - d); }
float exclusion(float s, float d) { return s + d - 2 * s * d; }
// The halves meet at s = 0.5, where both give d. Above it, s = 0.75 and d = 0.5 give screen(0.5,
// 0.5) = 0.75.
float hardLight(float s, float d) { return s <= 0.5f ? d * 2 * s : screen(d, 2 * s - 1); }
float overlay(float s, float d) { return hardLight(d, s); }
float colorDodge(float s, float d) {
  // Tested before s, so a zero destination stays 0 even under s = 1; the next test keeps 1 - s
  // from being a zero divisor.
  if (d <= 0) return 0;
  if (s >= 1) return 1;
  return std::min(1.0f, d / (1 - s));
}
float colorBurn(float s, float d) {
  if (d >= 1) return 1;
  if (s <= 0) return 0;
  return 1 - std::min(1.0f, (1 - d) / s);
}
float softLight(float s, float d) {
  if (s <= 0.5f) return d - (1 - 2 * s) * d * (1 - d);
  // The cubic and the square root meet at d = 0.25, where both give 0.5.
  const float dd = d <= 0.25f ? ((16 * d - 12) * d + 4) * d : std::sqrt(d);
  return d + (2 * s - 1) * (dd - d);
}

// Non-separable helpers on unpremultiplied colours.
struct RGB {
  float r, g, b;
};
float lum(RGB c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
float sat(RGB c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
RGB clipColor(RGB c) {
  // Taken once from the unclipped colour, so the three channels are moved by the same factors.
  const float l = lum(c), n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
  auto f = [&](float v) {
    if (n < 0 && l - n != 0) v = l + (v - l) * l / (l - n);
    // Pulls channels towards the luminance until the largest is 1, which keeps the luminance:
    // (1.2, 0.5, 0.5) has l = 0.71 and becomes about (1, 0.586, 0.586).
    if (x > 1 && x - l != 0) v = l + (v - l) * (1 - l) / (x - l);
    return v;
  };
  return {f(c.r), f(c.g), f(c.b)};
}
RGB setLum(RGB c, float l) {
  const float d = l - lum(c);
  return clipColor({c.r + d, c.g + d, c.b + d});
}
RGB setSat(RGB c, float s) {
  // Sorting pointers ranks the channels while each value stays in its own channel of `c`.
  float* ch[3] = {&c.r, &c.g, &c.b};
  std::sort(ch, ch + 3, [](float* a, float* b) { return *a < *b; });
  float &mn = *ch[0], &mid = *ch[1], &mx = *ch[2];
  if (mx > mn) {
    // Needs the old minimum and maximum, so it comes before both are overwritten. With s = 0.8,
    // (0.2, 0.6, 0.4) becomes (0, 0.8, 0.4); a grey has no spread to stretch and becomes zero.
    mid = (mid - mn) * s / (mx - mn);
    mx = s;
  } else {
    mid = mx = 0;
  }
  mn = 0;
  return c;
}

Color4f nonSeparable(BlendMode mode, const Color4f& s, const Color4f& d) {
  const Color4f su = s.unpremul(), du = d.unpremul();
  const RGB S{su.r, su.g, su.b}, D{du.r, du.g, du.b};
  RGB B{};
  switch (mode) {
    case BlendMode::Hue: B = setLum(setSat(S, sat(D)), lum(D)); break;
    case BlendMode::Saturation: B = setLum(setSat(D, sat(S)), lum(D)); break;
    case BlendMode::Color: B = setLum(S, lum(D)); break;
    // Luminosity, the one other mode blendColors sends here.
    default: B = setLum(D, lum(S)); break;
  }
  const float sa = s.a, da = d.a;
  auto mix = [&](float b, float sc, float dc) { return b * sa * da + sc * (1 - da) + dc * (1 - sa); };
  return {mix(B.r, s.r, d.r), mix(B.g, s.g, d.g), mix(B.b, s.b, d.b), sa + da - sa * da};
}

// B(S, D) sa da + s (1 - da) + d (1 - sa) per channel, on premultiplied s
// and d with S and D unpremultiplied.
Color4f separable(Sep f, const Color4f& s, const Color4f& d) {
  // At zero alpha unpremul returns the colour undivided, which does no harm: the blend term is
  // multiplied by both alphas and drops out.
  const Color4f su = s.unpremul(), du = d.unpremul();
  // Multiply with S = 0.4 at alpha 0.5 over an opaque D = 0.5: 0.2 * 0.5 + 0.2 * 0 + 0.5 * 0.5 =
  // 0.35.
  auto mix = [&](float b, float sc, float dc) { return b * s.a * d.a + sc * (1 - d.a) + dc * (1 - s.a); };
  return {mix(f(su.r, du.r), s.r, d.r), mix(f(su.g, du.g), s.g, d.g), mix(f(su.b, du.b), s.b, d.b),
          s.a + d.a - s.a * d.a};
}

Color4f clampChannels01(Color4f c) {
  // Alpha goes first because its clamped value is the upper limit of the colour channels. Plus of
  // two opaque colours reaches alpha 2, and is cut to 1 here.
  c.a = std::clamp(c.a, 0.0f, 1.0f);
  c.r = std::clamp(c.r, 0.0f, c.a);
  c.g = std::clamp(c.g, 0.0f, c.a);
  c.b = std::clamp(c.b, 0.0f, c.a);
  return c;
}

Color4f scale(const Color4f& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
Color4f add(const Color4f& a, const Color4f& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

}  // namespace

Color4f blendColors(BlendMode mode, const Color4f& s, const Color4f& d) {
  Color4f out;
  switch (mode) {
    case BlendMode::Clear: out = {}; break;
    case BlendMode::Src: out = s; break;
    case BlendMode::Dst: out = d; break;
    case BlendMode::SrcOver: out = add(s, scale(d, 1 - s.a)); break;
    case BlendMode::DstOver: out = add(d, scale(s, 1 - d.a)); break;
    case BlendMode::SrcIn: out = scale(s, d.a); break;
    case BlendMode::DstIn: out = scale(d, s.a); break;
    case BlendMode::SrcOut: out = scale(s, 1 - d.a); break;
    case BlendMode::DstOut: out = scale(d, 1 - s.a); break;
    case BlendMode::SrcATop: out = add(scale(s, d.a), scale(d, 1 - s.a)); break;
    case BlendMode::DstATop: out = add(scale(d, s.a), scale(s, 1 - d.a)); break;
    case BlendMode::Xor: out = add(scale(s, 1 - d.a), scale(d, 1 - s.a)); break;
    case BlendMode::Plus: out = add(s, d); break;
    case BlendMode::Modulate: out = {s.r * d.r, s.g * d.g, s.b * d.b, s.a * d.a}; break;
    case BlendMode::Screen: out = separable(screen, s, d); break;
    case BlendMode::Overlay: out = separable(overlay, s, d); break;
    case BlendMode::Darken: out = separable(darken, s, d); break;
    case BlendMode::Lighten: out = separable(lighten, s, d); break;
    case BlendMode::ColorDodge: out = separable(colorDodge, s, d); break;
    case BlendMode::ColorBurn: out = separable(colorBurn, s, d); break;
    case BlendMode::HardLight: out = separable(hardLight, s, d); break;
    case BlendMode::SoftLight: out = separable(softLight, s, d); break;
    case BlendMode::Difference: out = separable(difference, s, d); break;
    case BlendMode::Exclusion: out = separable(exclusion, s, d); break;
    case BlendMode::Multiply: out = separable(multiply, s, d); break;
    case BlendMode::Hue:
    case BlendMode::Saturation:
    case BlendMode::Color:
    case BlendMode::Luminosity: out = nonSeparable(mode, s, d); break;
  }
  return clampChannels01(out);
}

}  // namespace qor::gfx
