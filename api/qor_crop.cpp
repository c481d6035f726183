// A block's crop: whether it can be cropped, the five crop values and the
// uniform scale ratio, and the aspect-ratio lock. Every method starts with
// the block check of supportsCrop; a valid block that is not croppable is
// served like any other (the setters create its Crop).
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/settings/qor_settings.h"
#include "engine/settings/settings_access.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor {

namespace {

using types::Crop;

const settings::PageSettings& pageSettings(QOR& api) {
  return settings::getSettings(api.getServices().get<entities::MainEntitiesService>().registry).page;
}

bool isPage(const ecs::Registry& registry, ecs::Entity e) { return registry.allOf<designblocks::Page>(e); }

// The block check, the scope "layer/crop" and a finite value, in that order.
std::optional<Error> checkCropWrite(QOR& api, Block block, float value) {
  auto supported = api.supportsCrop(block);
  if (!supported.hasValue()) return supported.error();
  if (auto error = checkPermission(api, block, "layer/crop")) return error;
  if (!std::isfinite(value)) return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", static_cast<double>(value)}});
  return std::nullopt;
}

Crop currentCrop(const ecs::Registry& registry, ecs::Entity e) {
  const auto* crop = registry.tryGet<Crop>(e);
  return crop ? *crop : Crop{};
}

QORResult<void> setCropField(QOR& api, Block block, float Crop::*field, float value) {
  if (auto error = checkCropWrite(api, block, value)) return std::move(*error);
  auto& services = api.getServices();
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  const ecs::Entity e = toEntity(block);
  const Crop old = currentCrop(registry, e);
  Crop next = old;
  next.*field = value;
  if (isPage(registry, e) && pageSettings(api).moveChildrenWhenCroppingFill) {
    designblocks::DesignBlockUtils::runImplicitSystemsUpdate(services, false);
  }
  editor::setCropValue(services, entities, e, old, next);
  if (registry.allOf<types::ContentFillMode>(e)) {
    registry.patch<types::ContentFillMode>(e, [](types::ContentFillMode& m) { m = types::ContentFillMode::Crop; });
  }
  return {};
}

// A crop read; with `update`, a crop that Cover or Contain computes is made
// current first.
QORResult<float> getCropField(QOR& api, Block block, float Crop::*field, float fallback, bool update) {
  auto supported = api.supportsCrop(block);
  if (!supported.hasValue()) return supported.error();
  auto& services = api.getServices();
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const ecs::Entity e = toEntity(block);
  if (update) {
    const auto* mode = registry.tryGet<types::ContentFillMode>(e);
    if (mode != nullptr && *mode != types::ContentFillMode::Crop) {
      designblocks::DesignBlockUtils::runImplicitSystemsUpdate(services, false);
    }
  }
  const auto* crop = registry.tryGet<Crop>(e);
  return crop ? crop->*field : fallback;
}

// "BLOCK.NOT_VALID" unless the id names a live, non-generated design block.
std::optional<Error> notValid(QOR& api, Block block) {
  if (isInvalid(api.getServices().get<entities::SceneEntitiesService>(), block)) return Error(ErrorId::BLOCK_NOT_VALID);
  return std::nullopt;
}

}  // namespace

QORResult<bool> QOR::supportsCrop(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  if (entities.registry.allOf<designblocks::RenderBlockTag>(e)) return false;
  if (designblocks::DesignBlockUtils::isCroppable(entities, e)) return true;
  return entities.registry.allOf<Crop>(e);
}

QORResult<float> QOR::getCropScaleX(Block block) { return getCropField(*this, block, &Crop::scaleX, 1.0f, true); }
QORResult<float> QOR::getCropScaleY(Block block) { return getCropField(*this, block, &Crop::scaleY, 1.0f, true); }
QORResult<float> QOR::getCropTranslationX(Block block) {
  return getCropField(*this, block, &Crop::translationX, 0.0f, true);
}
QORResult<float> QOR::getCropTranslationY(Block block) {
  return getCropField(*this, block, &Crop::translationY, 0.0f, true);
}
QORResult<float> QOR::getCropRotation(Block block) {
  return getCropField(*this, block, &Crop::rotation, 0.0f, false);
}

QORResult<void> QOR::setCropScaleX(Block block, float scaleX) {
  return setCropField(*this, block, &Crop::scaleX, scaleX);
}
QORResult<void> QOR::setCropScaleY(Block block, float scaleY) {
  return setCropField(*this, block, &Crop::scaleY, scaleY);
}
QORResult<void> QOR::setCropTranslationX(Block block, float translationX) {
  return setCropField(*this, block, &Crop::translationX, translationX);
}
QORResult<void> QOR::setCropTranslationY(Block block, float translationY) {
  return setCropField(*this, block, &Crop::translationY, translationY);
}

QORResult<float> QOR::getCropScaleRatio(Block block) {
  auto supported = supportsCrop(block);
  if (!supported.hasValue()) return supported.error();
  auto ratio = editor::getCropScaleRatio(getServices(), toEntity(block));
  if (!ratio) return Error(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", ratio.error()}});
  return *ratio;
}

QORResult<void> QOR::setCropScaleRatio(Block block, float ratio) {
  if (auto error = checkCropWrite(*this, block, ratio)) return std::move(*error);
  auto done = editor::setCropScaleRatio(getServices(), toEntity(block), ratio);
  if (!done) return Error(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", done.error()}});
  return {};
}

QORResult<void> QOR::setCropRotation(Block block, float angle) {
  if (auto error = checkCropWrite(*this, block, angle)) return std::move(*error);
  auto& services = getServices();
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  const ecs::Entity e = toEntity(block);
  registry.getOrEmplace<Crop>(e);
  auto width = getLastFrameWidth(block);
  if (!width.hasValue()) return width.error();
  auto height = getLastFrameHeight(block);
  if (!height.hasValue()) return height.error();
  const float w = width.value();
  const float h = height.value();

  const Crop old = registry.get<Crop>(e);
  const float delta = angle - old.rotation;
  Crop next = old;
  next.rotation = angle;
  // Turn the content by delta about the frame centre. A frame without width
  // or height gives no position to turn: the translation stays.
  if (w != 0.0f && h != 0.0f) {
    const float c = std::cos(delta), s = std::sin(delta);
    const float x = old.translationX * w - w / 2.0f;
    const float y = old.translationY * h - h / 2.0f;
    next.translationX = (w / 2.0f + x * c - y * s) / w;
    next.translationY = (h / 2.0f + x * s + y * c) / h;
  }
  if (!layout::cropIsFinite(next)) {
    return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", static_cast<double>(angle)}});
  }

  const auto& page = pageSettings(*this);
  if (isPage(registry, e) && page.flipDimensionsOn90DegreeCropRotation) {
    const float q = std::fmod(std::fabs(delta), 6.2831855f) / 1.5707964f;
    const float n = std::round(q);
    if (static_cast<long>(n) % 2 != 0 && std::fabs(q - n) < 0.01f) {
      layout::setWidth(entities, e, h);
      layout::setHeight(entities, e, w);
    }
  }
  if (isPage(registry, e) && page.moveChildrenWhenCroppingFill) {
    designblocks::DesignBlockUtils::runImplicitSystemsUpdate(services, false);
  }
  editor::setCropValue(services, entities, e, old, next);
  return {};
}

QORResult<bool> QOR::isCropAspectRatioLocked(Block block) {
  if (auto error = notValid(*this, block)) return std::move(*error);
  return getServices().get<entities::SceneEntitiesService>().registry.allOf<designblocks::FixedAspectRatioTag>(
      toEntity(block));
}

QORResult<void> QOR::setCropAspectRatioLocked(Block block, bool locked) {
  if (auto error = notValid(*this, block)) return std::move(*error);
  if (auto error = checkPermission(*this, block, "layer/crop")) return std::move(*error);
  auto& registry = getServices().get<entities::SceneEntitiesService>().registry;
  const ecs::Entity e = toEntity(block);
  const bool present = registry.allOf<designblocks::FixedAspectRatioTag>(e);
  if (locked && !present) registry.emplace<designblocks::FixedAspectRatioTag>(e);
  if (!locked && present) registry.remove<designblocks::FixedAspectRatioTag>(e);
  return {};
}

}  // namespace qor
