// The engine's colour value and the small colour helpers.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/types/enums.h"
#include "engine/types/float_bits.h"
#include "engine/types/value_types.h"

namespace qor::types {

// Meaning of the components by colour space: sRGB red, green, blue, alpha;
// CMYK cyan, magenta, yellow, black (with tint applied); a spot colour uses
// no components and is the named colour at strength `tint`.
struct Color {
  ColorSpace colorSpace = ColorSpace::sRGB;
  math::Vec4<float> components{};
  std::string spotColorName;
  float tint = 1.0f;
  std::string externalReference;

  // Numbers by their bits (float_bits.h): a component of -0 is another
  // colour than one of 0, as its document says.
  bool operator==(const Color& other) const {
    return colorSpace == other.colorSpace && sameBits(components.x, other.components.x) &&
           sameBits(components.y, other.components.y) && sameBits(components.z, other.components.z) &&
           sameBits(components.w, other.components.w) && spotColorName == other.spotColorName &&
           sameBits(tint, other.tint) && externalReference == other.externalReference;
  }
};

// Opaque sRGB colour with tint 1.
inline Color makeSRGBColor(float r, float g, float b, float a) {
  return Color{ColorSpace::sRGB, {r, g, b, a}, {}, 1.0f, {}};
}

// Whether a colour draws something: any CMYK or spot colour, an sRGB one
// with some alpha.
inline bool isVisibleColor(const Color& color) {
  return color.colorSpace != ColorSpace::sRGB || color.components.w > 0.0f;
}

// Reads "#rrggbb" or "#rrggbbaa" (hexadecimal digits of either case) into an
// sRGB colour whose channels are the bytes divided by 255. Any other text,
// including the three-digit short form, gives no colour.
std::optional<Color> colorFromHexString(const std::string& text);

// A colour matrix: four rows of five floats (row-major). Row r gives output
// channel r (red, green, blue, alpha); its first four entries multiply the
// input channels and the fifth is added.
using ColorMatrix = std::array<float, 20>;

// The matrix that applies `inner` first and `outer` to its output.
ColorMatrix concatColorMatrices(const ColorMatrix& inner, const ColorMatrix& outer);

}  // namespace qor::types
