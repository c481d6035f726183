/*
 * Wraps the shared colour conversion in clamps on both sides so that paints get usable values.
 * resolveColor cleans the colour's own components, hands the conversion a lookup that cleans
 * registered approximations as they are fetched, and clamps what comes back. The lookup keeps only
 * the registry's address, so the registry has to outlive it.
 */
#include "engine/render/color_resolution.h"

#include <algorithm>
#include <cmath>

#include "engine/serialize/spot_color_registry.h"
#include "engine/types/color.h"
#include "engine/types/color_conversion.h"

namespace qor::render {

namespace {

// NaN is tested apart because std::clamp's comparisons are all false for it and would pass it
// through: 1.7 gives 1, -0.2 gives 0, NaN gives 0.
float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

types::SpotColorLookup spotColorLookup(const scene::SpotColorRegistry* spots) {
  if (spots == nullptr) return {};
  return [spots](const std::string& name) -> std::optional<types::SpotColorLook> {
    const auto it = spots->colors.find(name);
    if (it == spots->colors.end()) return std::nullopt;
    return types::SpotColorLook{it->second.rgb, it->second.cmyk};
  };
}

gfx::Color4f resolveColor(const types::Color& color, const scene::SpotColorRegistry* spots) {
  // Paints take values in [0, 1]: the colour's own values and the
  // registered approximations are clamped before the conversion, its
  // result after it. A spot colour of NaN tint shows no ink.
  types::Color input = color;
  const auto& v = color.components;
  input.components = {unit(v.x), unit(v.y), unit(v.z), unit(v.w)};
  if (color.colorSpace == types::ColorSpace::SpotColor && std::isnan(color.tint)) input.tint = 0.0f;
  const types::SpotColorLookup registered = spotColorLookup(spots);
  const types::SpotColorLookup clamped = [&registered](const std::string& name) -> std::optional<types::SpotColorLook> {
    // A null registry gives an empty lookup, which must not be called; the name then counts as
    // unknown. The clamps below change this local copy, not the registry.
    auto look = registered ? registered(name) : std::nullopt;
    if (look && look->rgb) look->rgb = types::RGBColor{unit(look->rgb->r), unit(look->rgb->g), unit(look->rgb->b)};
    if (look && look->cmyk) {
      const auto& c = *look->cmyk;
      look->cmyk = types::CMYKColor{unit(c.c), unit(c.m), unit(c.y), unit(c.k)};
    }
    return look;
  };
  const types::Color rgb = types::convertToRGBColor(input, clamped);
  const auto& out = rgb.components;
  return {unit(out.x), unit(out.y), unit(out.z), unit(out.w)};
}

}  // namespace qor::render
