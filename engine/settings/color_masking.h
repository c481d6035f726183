// Colour masking: while a colour-masked export renders its masking pass,
// every colour equal to the mask colour is drawn opaque white, so that the
// pixels of that colour can be told from the rest.
#pragma once

#include "engine/types/color.h"

namespace qor::settings {
struct ColorMaskingSettings;
}

namespace qor::utils {

struct ColorMaskResult {
  // The colour equals the mask colour and the masking pass is on.
  bool masked = false;
  // Opaque white sRGB when masked, else the colour itself.
  types::Color color;
};

ColorMaskResult applyColorMask(const settings::ColorMaskingSettings& masking, const types::Color& color);

}  // namespace qor::utils
