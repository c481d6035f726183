// A block's background colour: one BackgroundColor component that the block
// types showing one add at creation; a block supports it exactly when it
// carries the component. Setters check block, scope (flag and colour only),
// value and component, patch one member and mark its key for sync.
#include "api/fills_effects/qor_fills_effects_background_color.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "api/fills_effects/qor_fills_effects_fill.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/color.h"

namespace qor {

namespace {

using types::BackgroundColor;

// Shared path of the background setters. The member pointer selects the field and T follows from
// it, so one body serves the flag, the colour and the floats. The order of checks decides which
// error wins: a NaN padding on a block without the component reports the value, not the missing
// component.
template <typename T>
QORResult<void> writeBackground(QOR& api, Block block, const char* scope, const char* key,
                                T BackgroundColor::*member, T value) {
  auto& entities = servicesOf(api).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  // A null scope skips the permission check; the padding and corner radius setters pass null.
  if (scope != nullptr) {
    if (auto error = checkPermission(api, block, scope)) return std::move(*error);
  }
  // The test is compiled for float alone, because std::isfinite has no meaning for the colour
  // type. It refuses NaN and both infinities but lets negative numbers through.
  if constexpr (std::is_same_v<T, float>) {
    if (!std::isfinite(value)) return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", static_cast<double>(value)}});
  }
  if (!entities.registry.allOf<BackgroundColor>(toEntity(block))) {
    return Error(ErrorId::BLOCK_BACKGROUND_COLOR_UNSUPPORTED);
  }
  // All checks lie above this line, so a refused call changes nothing.
  entities.registry.patch<BackgroundColor>(toEntity(block), [&](BackgroundColor& background) {
    background.*member = value;
  });
  // The closure that goes with the key can repeat this write on another entity. It captures member
  // and value by copy, so it does not depend on the locals of this call.
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      entities, toEntity(block), key, [member, value](core::ServiceRegistry& services, ecs::Entity target) {
        auto& registry = services.get<entities::SceneEntitiesService>().registry;
        // The target may be a different entity from the one checked above, so the component is
        // tested again before the patch.
        if (!registry.allOf<BackgroundColor>(target)) return;
        registry.patch<BackgroundColor>(target, [&](BackgroundColor& background) { background.*member = value; });
      });
  return {};
}

// Shared path of the getters: getComponent delivers the component or an error, and the error is
// passed on unchanged. The member pointer then picks the field to return.
template <typename T>
QORResult<T> readBackground(QOR& api, Block block, T BackgroundColor::*member) {
  auto background = getComponent<BackgroundColor>(servicesOf(api).get<entities::SceneEntitiesService>(), block);
  if (!background.hasValue()) return background.error();
  return background.value().*member;
}

}  // namespace

// A valid block without the component gives false; an error is returned for an invalid block.
QORResult<bool> QORFillsEffectsApi::supportsBackgroundColor(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.allOf<BackgroundColor>(toEntity(block));
}

QORResult<bool> QORFillsEffectsApi::isBackgroundColorEnabled(Block block) {
  return readBackground(facade(), block, &BackgroundColor::enabled);
}

QORResult<void> QORFillsEffectsApi::setBackgroundColorEnabled(Block block, bool enabled) {
  return writeBackground(facade(), block, "fill/change", "backgroundColor/enabled", &BackgroundColor::enabled, enabled);
}

// The colour's range is tested before the block is looked at, so a bad colour on an invalid block
// reports the colour. The block and scope checks follow in writeBackground.
QORResult<void> QORFillsEffectsApi::setBackgroundColorRGBA(Block block, float r, float g, float b, float a) {
  const types::Color color = types::makeSRGBColor(r, g, b, a);
  if (auto error = hasInvalidColorRange(facade(), color)) return std::move(*error);
  return setBackgroundColor(facade(), block, color);
}

// Gives the four components in the order r, g, b, a, provided the stored colour is sRGB.
QORResult<std::array<float, 4>> QORFillsEffectsApi::getBackgroundColorRGBA(Block block) {
  auto color = getBackgroundColor(facade(), block);
  if (!color.hasValue()) return color.error();
  const auto& c = color.value();
  // The stored colour can be in another colour space, since setBackgroundColor accepts any Color.
  // Its components would not mean red, green and blue then, so an error naming sRGB is returned
  // instead of a conversion.
  if (c.colorSpace != types::ColorSpace::sRGB) {
    return Error(ErrorId::BLOCK_COLOR_NOT_IN_COLOR_SPACE, {{"colorSpace", getColorSpaceName(types::ColorSpace::sRGB)}});
  }
  return std::array<float, 4>{c.components.x, c.components.y, c.components.z, c.components.w};
}

QORResult<types::Color> getBackgroundColor(QOR& qor, Block block) {
  return readBackground(qor, block, &BackgroundColor::color);
}
// Uses the same scope as the enabled flag but its own sync key, so the two are marked separately.
QORResult<void> setBackgroundColor(QOR& qor, Block block, types::Color color) {
  return writeBackground(qor, block, "fill/change", "backgroundColor/color", &BackgroundColor::color, std::move(color));
}
QORResult<float> getBackgroundColorPaddingL(QOR& qor, Block block) {
  return readBackground(qor, block, &BackgroundColor::paddingLeft);
}
QORResult<float> getBackgroundColorPaddingT(QOR& qor, Block block) {
  return readBackground(qor, block, &BackgroundColor::paddingTop);
}
QORResult<float> getBackgroundColorPaddingR(QOR& qor, Block block) {
  return readBackground(qor, block, &BackgroundColor::paddingRight);
}
QORResult<float> getBackgroundColorPaddingB(QOR& qor, Block block) {
  return readBackground(qor, block, &BackgroundColor::paddingBottom);
}
// The four padding setters differ in key and member alone; the two must name the same side,
// because the key is marked for sync while the member is what gets written.
QORResult<void> setBackgroundColorPaddingL(QOR& qor, Block block, float value) {
  return writeBackground(qor, block, nullptr, "backgroundColor/paddingLeft", &BackgroundColor::paddingLeft, value);
}
QORResult<void> setBackgroundColorPaddingT(QOR& qor, Block block, float value) {
  return writeBackground(qor, block, nullptr, "backgroundColor/paddingTop", &BackgroundColor::paddingTop, value);
}
QORResult<void> setBackgroundColorPaddingR(QOR& qor, Block block, float value) {
  return writeBackground(qor, block, nullptr, "backgroundColor/paddingRight", &BackgroundColor::paddingRight, value);
}
QORResult<void> setBackgroundColorPaddingB(QOR& qor, Block block, float value) {
  return writeBackground(qor, block, nullptr, "backgroundColor/paddingBottom", &BackgroundColor::paddingBottom,
                         value);
}
QORResult<float> getBackgroundColorCornerRadius(QOR& qor, Block block) {
  return readBackground(qor, block, &BackgroundColor::cornerRadius);
}
// Follows the padding rules: no scope check, and a value that is not finite is refused before the
// component is looked up.
QORResult<void> setBackgroundColorCornerRadius(QOR& qor, Block block, float value) {
  return writeBackground(qor, block, nullptr, "backgroundColor/cornerRadius", &BackgroundColor::cornerRadius, value);
}

}  // namespace qor
