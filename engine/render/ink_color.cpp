/*
 * Builds the ink record for one colour, or none when the colour has to print as RGB. The screen
 * colour and the overprint choice are set first, then CMYK colours and named spot colours each
 * take their own branch. asUnderlayerInk works on a finished record and changes its look but not
 * its name or tint.
 */
#include "engine/render/ink_color.h"

#include <algorithm>
#include <cmath>

#include "engine/render/color_resolution.h"
#include "engine/serialize/spot_color_registry.h"

namespace qor::render {

namespace {

// NaN is tested first because std::clamp would pass it on.
float inkUnit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

std::optional<gfx::SpotColorInfo> inkColorOf(const types::Color& color, const scene::SpotColorRegistry* spots,
                                             bool deviceCMYK, bool overprint) {
  gfx::SpotColorInfo info;
  info.color = resolveColor(color, spots);
  info.flag2 = overprint;
  const auto& v = color.components;
  if (color.colorSpace == types::ColorSpace::CMYK) {
    if (!deviceCMYK) return std::nullopt;
    // A missing (NaN) tint counts as full strength here, whereas the spot branch below takes it as
    // 0. A tint of 0.5 turns a component of 0.8 into 0.4; a tint above 1 changes nothing.
    const float tint = std::isnan(color.tint) ? 1.0f : color.tint;
    const float scale = tint < 1.0f ? inkUnit(tint) : 1.0f;
    info.isProcessColor = true;
    info.hasCMYK = true;
    info.cmyk = {inkUnit(v.x) * scale, inkUnit(v.y) * scale, inkUnit(v.z) * scale, inkUnit(v.w) * scale};
    return info;
  }
  // A separation needs a name: a spot colour without one prints as RGB.
  if (color.colorSpace != types::ColorSpace::SpotColor || color.spotColorName.empty()) return std::nullopt;
  info.name = color.spotColorName;
  info.tint = std::isnan(color.tint) ? 0.0f : inkUnit(color.tint);
  std::optional<types::RGBColor> rgb = types::RGBColor{1.0f, 0.0f, 1.0f};
  std::optional<types::CMYKColor> cmyk = types::CMYKColor{0.0f, 1.0f, 0.0f, 0.0f};
  // A spot colour that is found replaces both defaults, even with an empty value, so one without
  // CMYK components skips the CMYK alternate below.
  if (spots != nullptr) {
    if (const auto it = spots->colors.find(color.spotColorName); it != spots->colors.end()) {
      rgb = it->second.rgb;
      cmyk = it->second.cmyk;
    }
  }
  if (deviceCMYK && cmyk) {
    info.hasCMYK = true;
    info.cmyk = {inkUnit(cmyk->c), inkUnit(cmyk->m), inkUnit(cmyk->y), inkUnit(cmyk->k)};
    return info;
  }
  // The colour at full tint that the screen shows lightened by the tint.
  types::Color full = color;
  // info.tint already carries the tint, so the alternate is resolved at full strength to keep the
  // tint from counting twice.
  full.tint = 1.0f;
  const gfx::Color4f shown = resolveColor(full, spots);
  info.rgb = {shown.r, shown.g, shown.b};
  return info;
}

gfx::SpotColorInfo asUnderlayerInk(gfx::SpotColorInfo info) {
  info.color = {1.0f, 1.0f, 1.0f, info.color.a};
  info.rgb = {1.0f, 1.0f, 1.0f};
  if (info.hasCMYK) info.cmyk = {0.0f, 0.0f, 0.0f, 0.0f};
  info.underlayer = true;
  return info;
}

}  // namespace qor::render
