// Conversion of single pixels between the layouts of `ImageInfo` and the
// layer's own premultiplied ARGB word (alpha in the top byte, then red,
// green, blue).
#pragma once

#include <cstdint>

#include "engine/gfx/core/image_info.h"

namespace qor::gfx {

// The pixel at `src` as a premultiplied ARGB word.
std::uint32_t loadPremulARGB(ColorType ct, AlphaType at, const std::uint8_t* src);
// Writes the premultiplied ARGB word `argb` to `dst` in the given layout.
void storePremulARGB(ColorType ct, AlphaType at, std::uint32_t argb, std::uint8_t* dst);

// Rounded c * a / 255 and the rounded inverse (clamped to 255).
inline std::uint8_t premulByte(unsigned c, unsigned a) { return std::uint8_t((c * a + 127) / 255); }
inline std::uint8_t unpremulByte(unsigned c, unsigned a) {
  if (a == 0) return 0;
  const unsigned v = (c * 255 + a / 2) / a;
  return std::uint8_t(v > 255 ? 255 : v);
}

// Premultiplies `count` pixels of four bytes, alpha last, in place: each
// colour byte as `premulByte` gives it.
void premultiplyRow(std::uint8_t* pixels, int count);

// `count` premultiplied pixels, four bytes each with alpha last (blue first
// when `bgra`, red first otherwise), as unpremultiplied RGBA: the bytes
// `unpremulByte` gives, opaque runs copied a cache line at a time. `src`
// and `dst` may be the same row.
void unpremultiplyRowToRGBA(const std::uint8_t* src, std::uint8_t* dst, int count, bool bgra);
// The same as the native words of a lossless WebP picture: 0xAARRGGBB.
void unpremultiplyRowToARGB(const std::uint8_t* src, std::uint32_t* dst, int count, bool bgra);

}  // namespace qor::gfx
