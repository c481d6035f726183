/*
 * Keeps the viewport insets in the shared settings record, checking all four values before the
 * record is fetched.
 */
#include "engine/settings/safe_area_insets.h"

#include <array>
#include <cmath>

#include "engine/model/settings/qor_settings.h"
#include "engine/settings/settings_access.h"

namespace qor::settings {

Result<void> setSafeAreaInsets(ecs::Registry& main, const types::OuterMargin2D& insets) {
  const std::array<float, 4> values{insets.left, insets.top, insets.right, insets.bottom};
  // NaN compares false with 0, so the sign test below would let it through. With left -1 and top
  // NaN, this loop answers first.
  for (const float value : values) {
    if (!std::isfinite(value)) return Error(ErrorId::EDITOR_SAFE_AREA_INSETS_NOT_FINITE);
  }
  for (const float value : values) {
    if (value < 0.0f) return Error(ErrorId::EDITOR_SAFE_AREA_INSETS_NEGATIVE);
  }
  getSettings(main).camera.safeAreaInsets = insets;
  notifySettingsChanged(main);
  return {};
}

types::OuterMargin2D getSafeAreaInsets(ecs::Registry& main) { return getSettings(main).camera.safeAreaInsets; }

}  // namespace qor::settings
