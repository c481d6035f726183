#include "engine/settings/color_masking.h"

#include "engine/model/settings/qor_settings.h"

namespace qor::utils {

ColorMaskResult applyColorMask(const settings::ColorMaskingSettings& masking, const types::Color& color) {
  if (masking.secondPass && color == masking.maskColor) return {true, types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f)};
  return {false, color};
}

}  // namespace qor::utils
