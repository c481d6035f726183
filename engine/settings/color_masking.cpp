/*
 * Swaps a colour equal to the masked one for opaque white; with none given, colours pass
 * unchanged.
 */
#include "engine/settings/color_masking.h"

namespace qor::utils {

ColorMaskResult applyColorMask(const std::optional<types::Color>& maskedColor, const types::Color& color) {
  if (maskedColor && color == *maskedColor) return {true, types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f)};
  return {false, color};
}

}  // namespace qor::utils
