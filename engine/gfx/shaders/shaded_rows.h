// The pixels of a shader as a Cairo image surface holds them: the loop over
// every pixel of a shaded fill, in a file of its own so that the
// instrumented build compiles it with the other per-pixel loops.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/gfx/core/color4f.h"

namespace qor::gfx {

class Matrix;
class Shader;

// A premultiplied colour as an ARGB32 word: each channel clamped to [0, 1]
// and rounded, no colour above the alpha.
inline std::uint32_t premultipliedWord(const Color4f& c) {
  auto b = [](float v) { return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  const std::uint32_t a = b(c.a);
  auto ch = [&](float v) { return std::min(b(v), a); };
  return a << 24 | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

// Pixels x0 to x1 (not included) of device row y into `row` (pixel x0
// first): the shader at each pixel's centre mapped through `inverse`, times
// `alpha`.
void shadeRow(const Shader& shader, const Matrix& inverse, float alpha, int y, int x0, int x1, std::uint32_t* row);

}  // namespace qor::gfx
