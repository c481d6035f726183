// A block's drop shadow: one DropShadow component that the block types able
// to cast a shadow add at creation; a block supports the shadow exactly when
// it carries the component. Every setter checks block, scope, value and
// component before it patches one member and marks its key for sync.
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>

#include "api/qor.h"
#include "api/fills_effects/qor_fills_effects_fill.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/types/appearance.h"

namespace qor {

namespace {

using types::DropShadow;

// Finite: the magnitude bits lie below those of infinity.
bool isFiniteBits(float value) { return (std::bit_cast<std::uint32_t>(value) & 0x7fffffffu) < 0x7f800000u; }
// +0, -0 and every positive finite value.
bool isBlurRadius(float value) {
  // Compares bit patterns instead of numbers. 1.0 is 0x3f800000 and passes; -1.0 is 0xbf800000 and
  // fails, as the sign bit puts it above the limit. Infinity, 0x7f800000, fails because the
  // comparison is strict, and NaN patterns lie higher still. Only -0, 0x80000000, needs the extra
  // test.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  return bits == 0x80000000u || bits < 0x7f800000u;
}

// Shared path of the shadow setters. The caller judges a float value in advance and passes the
// outcome as valueError, so that it can be reported in its place: after block and scope, but
// before the missing component. A colour setter passes color as well, and its range is tested
// last.
template <typename T>
QORResult<void> writeShadow(QOR& api, Block block, std::optional<ErrorId> valueError, const types::Color* color,
                            const char* key, T DropShadow::*member, T value) {
  auto& entities = servicesOf(api).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = checkPermission(api, block, "appearance/shadow")) return std::move(*error);
  // With an infinite offset on a block that lacks the shadow, this error is returned and not the
  // unsupported one.
  if (valueError) return Error(*valueError);
  if (!entities.registry.allOf<DropShadow>(toEntity(block))) return Error(ErrorId::BLOCK_DROP_SHADOWS_UNSUPPORTED);
  // Null means that the value being written is not a colour.
  if (color != nullptr) {
    if (auto error = hasInvalidColorRange(api, *color)) return std::move(*error);
  }
  // Nothing has been written before this point, so each error above leaves the shadow as it was.
  entities.registry.patch<DropShadow>(toEntity(block), [&](DropShadow& shadow) { shadow.*member = value; });
  // The closure keeps copies of member and value, which lets it apply the same write to another
  // entity after this call's locals are gone.
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      entities, toEntity(block), key, [member, value](core::ServiceRegistry& services, ecs::Entity target) {
        auto& registry = services.get<entities::SceneEntitiesService>().registry;
        // The entity handed in here was not covered by the checks above, so one without a shadow
        // is skipped.
        if (!registry.allOf<DropShadow>(target)) return;
        registry.patch<DropShadow>(target, [&](DropShadow& shadow) { shadow.*member = value; });
      });
  return {};
}

// Shared path of the getters: an error from getComponent is returned as it is, otherwise the
// selected member is copied out.
template <typename T>
QORResult<T> readShadow(QOR& api, Block block, T DropShadow::*member) {
  auto shadow = getComponent<DropShadow>(servicesOf(api).get<entities::SceneEntitiesService>(), block);
  if (!shadow.hasValue()) return shadow.error();
  return shadow.value().*member;
}

// Turns a passed test into nullopt and a failed one into the given error, the form in which
// writeShadow takes it.
std::optional<ErrorId> unless(bool valid, ErrorId error) {
  return valid ? std::nullopt : std::optional<ErrorId>(error);
}

}  // namespace

// Lack of the component is the answer false, not an error, unlike in the getters below.
QORResult<bool> QORFillsEffectsApi::supportsDropShadow(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.allOf<DropShadow>(toEntity(block));
}

QORResult<bool> QORFillsEffectsApi::isDropShadowEnabled(Block block) {
  return readShadow(facade(), block, &DropShadow::enabled);
}
QORResult<void> QORFillsEffectsApi::setDropShadowEnabled(Block block, bool enabled) {
  return writeShadow(facade(), block, std::nullopt, nullptr, "dropShadow/enabled", &DropShadow::enabled, enabled);
}

QORResult<types::Color> QORFillsEffectsApi::getDropShadowColor(Block block) {
  return readShadow(facade(), block, &DropShadow::color);
}
// The range check reads the caller's colour, while the value stored is the one keptColor returns
// for it.
QORResult<void> QORFillsEffectsApi::setDropShadowColor(Block block, const types::Color& color) {
  return writeShadow(facade(), block, std::nullopt, &color, "dropShadow/color", &DropShadow::color, keptColor(color));
}

QORResult<float> QORFillsEffectsApi::getDropShadowOffsetX(Block block) {
  return readShadow(facade(), block, &DropShadow::xOffset);
}
// Any finite offset is accepted, so -5 is valid; NaN and infinities are refused with an error
// specific to this axis.
QORResult<void> QORFillsEffectsApi::setDropShadowOffsetX(Block block, float offset) {
  return writeShadow(facade(), block, unless(isFiniteBits(offset), ErrorId::BLOCK_SHADOW_X_OFFSET_INVALID), nullptr,
                     "dropShadow/offset/x", &DropShadow::xOffset, offset);
}

QORResult<float> QORFillsEffectsApi::getDropShadowOffsetY(Block block) {
  return readShadow(facade(), block, &DropShadow::yOffset);
}
QORResult<void> QORFillsEffectsApi::setDropShadowOffsetY(Block block, float offset) {
  return writeShadow(facade(), block, unless(isFiniteBits(offset), ErrorId::BLOCK_SHADOW_Y_OFFSET_INVALID), nullptr,
                     "dropShadow/offset/y", &DropShadow::yOffset, offset);
}

QORResult<float> QORFillsEffectsApi::getDropShadowBlurRadiusX(Block block) {
  return readShadow(facade(), block, &DropShadow::xBlurRadius);
}
// Unlike an offset, a radius may not be negative: 0 and 2.5 are stored, -0.5 is refused. The Y
// radius follows the same rule with its own error.
QORResult<void> QORFillsEffectsApi::setDropShadowBlurRadiusX(Block block, float radius) {
  return writeShadow(facade(), block, unless(isBlurRadius(radius), ErrorId::BLOCK_SHADOW_X_BLUR_INVALID), nullptr,
                     "dropShadow/blurRadius/x", &DropShadow::xBlurRadius, radius);
}

QORResult<float> QORFillsEffectsApi::getDropShadowBlurRadiusY(Block block) {
  return readShadow(facade(), block, &DropShadow::yBlurRadius);
}
QORResult<void> QORFillsEffectsApi::setDropShadowBlurRadiusY(Block block, float radius) {
  return writeShadow(facade(), block, unless(isBlurRadius(radius), ErrorId::BLOCK_SHADOW_Y_BLUR_INVALID), nullptr,
                     "dropShadow/blurRadius/y", &DropShadow::yBlurRadius, radius);
}

QORResult<bool> QORFillsEffectsApi::getDropShadowClip(Block block) {
  return readShadow(facade(), block, &DropShadow::clip);
}
QORResult<void> QORFillsEffectsApi::setDropShadowClip(Block block, bool clip) {
  return writeShadow(facade(), block, std::nullopt, nullptr, "dropShadow/clip", &DropShadow::clip, clip);
}

// Tests the range first, so a bad colour is reported ahead of an invalid block or a denied scope.
// setDropShadowColor then runs its own checks in the usual order.
QORResult<void> QORFillsEffectsApi::setDropShadowColorRGBA(Block block, float r, float g, float b, float a) {
  const types::Color color = types::makeSRGBColor(r, g, b, a);
  if (auto error = hasInvalidColorRange(facade(), color)) return std::move(*error);
  return setDropShadowColor(block, color);
}

QORResult<std::array<float, 4>> QORFillsEffectsApi::getDropShadowColorRGBA(Block block) {
  auto color = getDropShadowColor(block);
  if (!color.hasValue()) return color.error();
  const auto& c = color.value();
  // setDropShadowColor takes a Color that carries its own colour space, so the stored one need not
  // be sRGB. No conversion is made; the error names the space that was expected.
  if (c.colorSpace != types::ColorSpace::sRGB) {
    return Error(ErrorId::BLOCK_COLOR_NOT_IN_COLOR_SPACE, {{"colorSpace", getColorSpaceName(types::ColorSpace::sRGB)}});
  }
  return std::array<float, 4>{c.components.x, c.components.y, c.components.z, c.components.w};
}

}  // namespace qor
