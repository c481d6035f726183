// Colours: a float RGBA colour and the packed 32-bit ARGB form.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qor::gfx {

// A packed colour, alpha in the top byte, then red, green and blue; not
// premultiplied.
using ColorARGB = std::uint32_t;

constexpr ColorARGB colorARGB(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (a & 0xff) << 24 | (r & 0xff) << 16 | (g & 0xff) << 8 | (b & 0xff);
}
constexpr unsigned colorA(ColorARGB c) { return c >> 24; }
constexpr unsigned colorR(ColorARGB c) { return (c >> 16) & 0xff; }
constexpr unsigned colorG(ColorARGB c) { return (c >> 8) & 0xff; }
constexpr unsigned colorB(ColorARGB c) { return c & 0xff; }

// Red, green, blue and alpha as floats, nominally in [0, 1]. Whether the
// colour channels are premultiplied by alpha is up to the holder; the
// helpers below say which form they take and give.
struct Color4f {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  static Color4f fromARGB(ColorARGB c) {
    return {colorR(c) / 255.0f, colorG(c) / 255.0f, colorB(c) / 255.0f, colorA(c) / 255.0f};
  }
  // Each channel clamped to [0, 1], scaled by 255 and rounded half away
  // from zero.
  ColorARGB toARGB() const {
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return colorARGB(byte(a), byte(r), byte(g), byte(b));
  }
  // From unpremultiplied to premultiplied.
  Color4f premul() const { return {r * a, g * a, b * a, a}; }
  // From premultiplied to unpremultiplied; a transparent colour stays as is.
  Color4f unpremul() const {
    if (a <= 0.0f) return *this;
    return {r / a, g / a, b / a, a};
  }
  bool isOpaque() const { return a >= 1.0f; }

  bool operator==(const Color4f&) const = default;
};

}  // namespace qor::gfx
