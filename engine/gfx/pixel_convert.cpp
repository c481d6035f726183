#include "engine/gfx/pixel_convert.h"

namespace qor::gfx {

std::uint32_t loadPremulARGB(ColorType ct, AlphaType at, const std::uint8_t* s) {
  unsigned r = 0, g = 0, b = 0, a = 255;
  switch (ct) {
    case ColorType::Unknown: return 0;
    case ColorType::Alpha8: return std::uint32_t(s[0]) << 24;
    case ColorType::RGBA8888: r = s[0], g = s[1], b = s[2], a = s[3]; break;
    case ColorType::BGRA8888: b = s[0], g = s[1], r = s[2], a = s[3]; break;
    case ColorType::RGB888x: r = s[0], g = s[1], b = s[2]; break;
  }
  if (ct == ColorType::RGB888x || at == AlphaType::Opaque) {
    a = 255;
  } else if (at == AlphaType::Unpremul) {
    r = premulByte(r, a), g = premulByte(g, a), b = premulByte(b, a);
  }
  return std::uint32_t(a) << 24 | r << 16 | g << 8 | b;
}

void storePremulARGB(ColorType ct, AlphaType at, std::uint32_t argb, std::uint8_t* d) {
  unsigned a = argb >> 24, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
  if (at == AlphaType::Unpremul) {
    r = unpremulByte(r, a), g = unpremulByte(g, a), b = unpremulByte(b, a);
  }
  switch (ct) {
    case ColorType::Unknown: return;
    case ColorType::Alpha8: d[0] = std::uint8_t(a); return;
    case ColorType::RGBA8888: d[0] = r, d[1] = g, d[2] = b, d[3] = a; return;
    case ColorType::BGRA8888: d[0] = b, d[1] = g, d[2] = r, d[3] = a; return;
    case ColorType::RGB888x:
      // Opaque layout: the colour is written as if drawn over black.
      d[0] = r, d[1] = g, d[2] = b, d[3] = 255;
      return;
  }
}

}  // namespace qor::gfx
