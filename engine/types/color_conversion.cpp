#include "engine/types/color_conversion.h"

namespace qor::types {

namespace {

RGBColor fromCMYK(const CMYKColor& c) {
  return {(1.0f - c.c) * (1.0f - c.k), (1.0f - c.m) * (1.0f - c.k), (1.0f - c.y) * (1.0f - c.k)};
}

std::optional<SpotColorLook> lookUp(const Color& color, const SpotColorLookup& spots) {
  if (!spots) return std::nullopt;
  return spots(color.spotColorName);
}

}  // namespace

Color convertToRGBColor(const Color& color, const SpotColorLookup& spots) {
  if (color.colorSpace == ColorSpace::sRGB) return color;
  RGBColor full = kUnknownSpotColorRGB;
  if (color.colorSpace == ColorSpace::CMYK) {
    const auto& v = color.components;
    full = fromCMYK({v.x, v.y, v.z, v.w});
  } else if (const auto look = lookUp(color, spots)) {
    if (look->rgb) {
      full = *look->rgb;
    } else if (look->cmyk) {
      full = fromCMYK(*look->cmyk);
    }
  }
  if (color.tint < 1.0f) {
    const float tint = color.tint;
    full = {1.0f - tint * (1.0f - full.r), 1.0f - tint * (1.0f - full.g), 1.0f - tint * (1.0f - full.b)};
  }
  return makeSRGBColor(full.r, full.g, full.b, 1.0f);
}

std::array<float, 4> resolveSpotColorComponents(const Color& color, const SpotColorLookup& spots) {
  if (color.colorSpace != ColorSpace::SpotColor) {
    return {color.components.x, color.components.y, color.components.z, color.components.w};
  }
  if (const auto look = lookUp(color, spots)) {
    if (look->rgb) return {look->rgb->r, look->rgb->g, look->rgb->b, 1.0f};
    if (look->cmyk) return {look->cmyk->c, look->cmyk->m, look->cmyk->y, look->cmyk->k};
  }
  return {kUnknownSpotColorRGB.r, kUnknownSpotColorRGB.g, kUnknownSpotColorRGB.b, 1.0f};
}

}  // namespace qor::types
