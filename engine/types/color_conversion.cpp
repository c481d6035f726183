/*
 * Converts colours between sRGB and CMYK and resolves spot colours by name through a lookup the
 * caller passes in. Each conversion returns early when the colour is already in the wanted space;
 * otherwise it works out full-strength channels first and deals with the tint afterwards. Spot
 * names go through one helper, and its callers supply the magenta fallback themselves. Nothing is
 * kept between calls.
 */
#include "engine/types/color_conversion.h"

#include <algorithm>

namespace qor::types {

namespace {

RGBColor fromCMYK(const CMYKColor& c) {
  return {(1.0f - c.c) * (1.0f - c.k), (1.0f - c.m) * (1.0f - c.k), (1.0f - c.y) * (1.0f - c.k)};
}

std::optional<SpotColorLook> lookUp(const Color& color, const SpotColorLookup& spots) {
  // Calling an empty std::function throws, so a missing lookup is answered like an unknown name.
  if (!spots) return std::nullopt;
  return spots(color.spotColorName);
}

}  // namespace

Color convertToRGBColor(const Color& color, const SpotColorLookup& spots) {
  if (color.colorSpace == ColorSpace::sRGB) return color;
  // Stays in force for an unknown name and also for a registered look that holds neither model.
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
  // With tint 0.5 a channel of 0.2 becomes 1 - 0.5 * 0.8 = 0.6; at tint 0 every channel is 1,
  // which is white.
  if (color.tint < 1.0f) {
    const float tint = color.tint;
    full = {1.0f - tint * (1.0f - full.r), 1.0f - tint * (1.0f - full.g), 1.0f - tint * (1.0f - full.b)};
  }
  return makeSRGBColor(full.r, full.g, full.b, 1.0f);
}

namespace {

Color cmykOf(const RGBColor& rgb, float alpha) {
  const float k = 1.0f - std::max({rgb.r, rgb.g, rgb.b});
  Color result;
  result.colorSpace = ColorSpace::CMYK;
  // Black leaves 1 - k at zero, and the divisions below would give NaN.
  if (k == 1.0f) {
    result.components = {0.0f, 0.0f, 0.0f, 1.0f};
    result.tint = alpha;
    return result;
  }
  // (0.8, 0.4, 0.2) has k = 0.2, so C = 0, M = 0.4 / 0.8 = 0.5 and Y = 0.6 / 0.8 = 0.75.
  result.components = {(1.0f - rgb.r - k) / (1.0f - k), (1.0f - rgb.g - k) / (1.0f - k),
                       (1.0f - rgb.b - k) / (1.0f - k), k};
  return result;
}

}  // namespace

Color convertToCMYKColor(const Color& color, const SpotColorLookup& spots) {
  if (color.colorSpace == ColorSpace::CMYK) return color;
  if (color.colorSpace == ColorSpace::sRGB) {
    const auto& v = color.components;
    return cmykOf({v.x, v.y, v.z}, v.w);
  }
  const auto look = lookUp(color, spots);
  if (look && !look->cmyk && look->rgb) return cmykOf(*look->rgb, 1.0f);
  Color result;
  result.colorSpace = ColorSpace::CMYK;
  const CMYKColor cmyk = look && look->cmyk ? *look->cmyk : CMYKColor{0.0f, 1.0f, 0.0f, 0.0f};
  result.components = {cmyk.c, cmyk.m, cmyk.y, cmyk.k};
  result.tint = color.tint;
  return result;
}

Result<Color> convertColorToColorSpace(const Color& color, std::uint8_t target, const SpotColorLookup& spots) {
  // Tested before any conversion, so even a colour that is already a spot colour is refused.
  if (target == static_cast<std::uint8_t>(ColorSpace::SpotColor)) {
    return makeError(ErrorId::BLOCK_COLOR_SPACE_CONVERSION_NOT_SUPPORTED);
  }
  if (target == static_cast<std::uint8_t>(ColorSpace::sRGB)) return convertToRGBColor(color, spots);
  return convertToCMYKColor(color, spots);
}

std::array<float, 4> resolveSpotColorComponents(const Color& color, const SpotColorLookup& spots) {
  if (color.colorSpace != ColorSpace::SpotColor) {
    return {color.components.x, color.components.y, color.components.z, color.components.w};
  }
  if (const auto look = lookUp(color, spots)) {
    // RGB wins when both models are known. The array does not say which model it holds: the fourth
    // value is alpha here but black on the next line.
    if (look->rgb) return {look->rgb->r, look->rgb->g, look->rgb->b, 1.0f};
    if (look->cmyk) return {look->cmyk->c, look->cmyk->m, look->cmyk->y, look->cmyk->k};
  }
  return {kUnknownSpotColorRGB.r, kUnknownSpotColorRGB.g, kUnknownSpotColorRGB.b, 1.0f};
}

}  // namespace qor::types
