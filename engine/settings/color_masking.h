// Colour masking: while a colour-masked export renders its masking pass,
// every colour equal to the mask colour is drawn opaque white, so that the
// pixels of that colour can be told from the rest. The pass's drawing
// request names the masked colour; other drawings name none.
#pragma once

#include <optional>

#include "engine/types/color.h"

namespace qor::utils {

struct ColorMaskResult {
  // The colour equals the masked colour.
  bool masked = false;
  // Opaque white sRGB when masked, else the colour itself.
  types::Color color;
};

ColorMaskResult applyColorMask(const std::optional<types::Color>& maskedColor, const types::Color& color);

}  // namespace qor::utils
