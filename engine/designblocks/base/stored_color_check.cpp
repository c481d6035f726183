/*
 * Decides whether a colour or a spot colour entry can be stored, and reduces a colour to the parts
 * that are stored. The checks return the first refusal they find and nothing for a value that
 * passes, so their order fixes which error a caller sees. They leave the value as it is, and
 * keptColor works on its own copy.
 */
#include "engine/designblocks/base/stored_color_check.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/settings/setting_limits.h"

namespace qor::designblocks {

namespace {

// A channel is in range when 0 <= value <= 1; NaN is not.
bool inUnitRange(float value) { return value >= 0.0f && value <= 1.0f; }

Error componentError(const char* name, float value) {
  return Error(ErrorId::BLOCK_COLOR_COMPONENT_OUT_OF_RANGE,
               {{"component", std::string(name)}, {"value", static_cast<double>(value)}});
}

std::optional<Error> checkTint(float tint) {
  if (inUnitRange(tint)) return std::nullopt;
  return Error(ErrorId::BLOCK_COLOR_TINT_OUT_OF_RANGE, {{"value", static_cast<double>(tint)}});
}

// The names run parallel to x, y, z and w, and the array reference makes a list of another length
// a compile error. The first bad channel is reported: (0.2, 1.5, -1, 1) with the sRGB names gives
// "Green" and 1.5.
std::optional<Error> checkChannels(const types::Color& color, const char* const (&names)[4]) {
  const auto& v = color.components;
  const float channels[4] = {v.x, v.y, v.z, v.w};
  for (int i = 0; i < 4; ++i) {
    if (!inUnitRange(channels[i])) return componentError(names[i], channels[i]);
  }
  return std::nullopt;
}

// U+0000, then the budget of names.
std::optional<Error> checkName(const settings::QORSettings& settings, std::string_view what, std::string_view name) {
  if (auto refused = checkStoredText(what, name)) return refused;
  // The length is counted in bytes, not characters: "é" in UTF-8 counts as 2.
  if (auto refused = settings::checkSettingLimit(settings.text.maxNameLength, "text/maxNameLength",
                                                 fmt::format("{} length", what),
                                                 static_cast<std::int64_t>(name.size()))) {
    return refused;
  }
  return settings::checkWrittenLength(settings, what, name);
}

}  // namespace

Error invalidColorSpace(double value) { return Error(ErrorId::BLOCK_COLOR_SPACE_INVALID, {{"value", value}}); }

std::optional<Error> checkStoredColor(const settings::QORSettings& settings, const types::Color& color) {
  // Comes first so that the switch on the colour space further down meets only the three known
  // spaces.
  switch (color.colorSpace) {
    case types::ColorSpace::sRGB:
    case types::ColorSpace::CMYK:
    case types::ColorSpace::SpotColor: break;
    default: return invalidColorSpace(static_cast<double>(static_cast<std::uint8_t>(color.colorSpace)));
  }
  // Both names are checked in every colour space, also the spot colour name that keptColor would
  // clear from an sRGB or CMYK colour. Calling keptColor first can therefore change the result.
  if (auto refused = checkName(settings, "spotColorName", color.spotColorName)) return refused;
  if (auto refused = checkName(settings, "externalReference", color.externalReference)) return refused;
  switch (color.colorSpace) {
    case types::ColorSpace::sRGB: {
      static constexpr const char* kNames[] = {"Red", "Green", "Blue", "Alpha"};
      if (auto refused = checkChannels(color, kNames)) return refused;
      // An sRGB tint need only be finite: 1.5 passes here but is refused for CMYK.
      if (std::isfinite(color.tint)) return std::nullopt;
      return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", static_cast<double>(color.tint)}});
    }
    case types::ColorSpace::CMYK: {
      static constexpr const char* kNames[] = {"Cyan", "Magenta", "Yellow", "Key"};
      if (auto refused = checkChannels(color, kNames)) return refused;
      return checkTint(color.tint);
    }
    // The components of a spot colour go unchecked, since keptColor resets them.
    case types::ColorSpace::SpotColor: return checkTint(color.tint);
  }
  return std::nullopt;
}

types::Color keptColor(types::Color color) {
  if (color.colorSpace == types::ColorSpace::SpotColor) {
    color.components = {};
  } else {
    color.spotColorName.clear();
  }
  return color;
}

std::optional<Error> checkStoredSpotColor(const settings::QORSettings& settings, std::string_view name,
                                          std::initializer_list<float> channels) {
  if (auto refused = checkName(settings, "spotColorName", name)) return refused;
  // Only finiteness counts here, so a channel of 1.2 passes, unlike in checkStoredColor.
  for (const float channel : channels) {
    if (!std::isfinite(channel)) return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", static_cast<double>(channel)}});
  }
  return std::nullopt;
}

}  // namespace qor::designblocks
