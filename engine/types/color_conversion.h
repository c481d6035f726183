// Engine colours as the red, green and blue that draw them: sRGB as it is,
// CMYK through the plain device conversion, a spot colour through the
// approximation a scene registers for its name; a tint below 1 lightens
// CMYK and spot colours towards white.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/result/result.h"
#include "engine/types/color.h"
#include "engine/types/value_types.h"

namespace qor::types {

// How a named spot colour looks in the RGB and the CMYK model; either may
// be unknown.
struct SpotColorLook {
  std::optional<RGBColor> rgb;
  std::optional<CMYKColor> cmyk;

  bool operator==(const SpotColorLook&) const = default;
};

// The look registered for a spot colour's name, or nothing for a name
// that is not registered. An empty lookup knows no name.
using SpotColorLookup = std::function<std::optional<SpotColorLook>(const std::string& name)>;

// The colour a spot colour shows when its name has no approximation: full
// magenta, so that a missing definition is visible.
inline constexpr RGBColor kUnknownSpotColorRGB{1.0f, 0.0f, 1.0f};

// The colour as an sRGB colour, nothing clamped:
//   sRGB: unchanged, alpha included, the tint not applied;
//   CMYK: red (1 - C)(1 - K), green (1 - M)(1 - K), blue (1 - Y)(1 - K),
//   alpha 1;
//   spot: its RGB approximation, else its CMYK approximation converted as
//   above, else magenta, alpha 1.
// For CMYK and spot colours a tint below 1 moves red, green and blue
// towards white: x becomes 1 - tint (1 - x).
Color convertToRGBColor(const Color& color, const SpotColorLookup& spots);

// The colour as a CMYK colour: CMYK unchanged; sRGB with K = 1 - max(R, G,
// B) and C = (1 - R - K) / (1 - K) (M, Y alike), tint 1, or (0, 0, 0, 1)
// with the alpha as tint for black; a spot colour as its CMYK approximation
// with its tint, else its RGB approximation converted (tint 1), else
// (0, 1, 0, 0) with its tint. No spot colour name, no external reference.
Color convertToCMYKColor(const Color& color, const SpotColorLookup& spots);

// The colour in the colour space whose number is `target`: 0 sRGB, 2 a spot
// colour ("BLOCK.COLOR_SPACE_CONVERSION_NOT_SUPPORTED"), any other CMYK.
Result<Color> convertColorToColorSpace(const Color& color, std::uint8_t target, const SpotColorLookup& spots);

// The four components as they are handed on without conversion: sRGB and
// CMYK as stored (the tint not applied); a spot colour as its RGB
// approximation with alpha 1, else its four CMYK components, else magenta
// (1, 0, 1, 1).
std::array<float, 4> resolveSpotColorComponents(const Color& color, const SpotColorLookup& spots);

}  // namespace qor::types
