// A block's opacity and blend mode, each one component of the block's own
// entity that the block's type adds at creation; a block supports the
// property exactly when it carries the component.
#include <string>
#include <utility>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/model/types/component_values.h"

namespace qor {

namespace {


template <typename T>
QORResult<bool> carries(const entities::SceneEntitiesService& entities, Block block) {
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.allOf<T>(toEntity(block));
}

// +0, -0 and every finite value in (0, 1]; NaN fails both comparisons.
bool isUnitValue(float value) { return value >= 0.0f && value <= 1.0f; }

}  // namespace

QORResult<bool> QOR::supportsOpacity(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  return carries<types::Opacity>(entities, block);
}

QORResult<float> QOR::getOpacity(Block block) {
  auto opacity = getComponent<types::Opacity>(getServices().get<entities::SceneEntitiesService>(), block);
  if (!opacity.hasValue()) return opacity.error();
  return opacity.value().value;
}

QORResult<void> QOR::setOpacity(Block block, float opacity) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = checkPermission(*this, block, "layer/opacity")) return std::move(*error);
  if (!isUnitValue(opacity)) {
    return Error(ErrorId::BLOCK_VALUE_NOT_FINITE_IN_UNIT_RANGE, {{"value", static_cast<double>(opacity)}});
  }
  if (!entities.registry.allOf<types::Opacity>(toEntity(block))) return Error(ErrorId::BLOCK_OPACITY_UNSUPPORTED);
  entities.registry.replace<types::Opacity>(toEntity(block), types::Opacity{opacity});
  return {};
}

QORResult<bool> QOR::supportsBlendMode(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  return carries<types::BlendMode>(entities, block);
}

QORResult<types::BlendMode> QOR::getBlendMode(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto* mode = entities.registry.tryGet<types::BlendMode>(toEntity(block));
  if (mode == nullptr) return Error(ErrorId::BLOCK_BLEND_MODE_UNSUPPORTED);
  return *mode;
}

QORResult<void> QOR::setBlendMode(Block block, types::BlendMode mode) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (!entities.registry.allOf<types::BlendMode>(toEntity(block))) return Error(ErrorId::BLOCK_BLEND_MODE_UNSUPPORTED);
  if (auto error = checkPermission(*this, block, "layer/blendMode")) return std::move(*error);
  entities.registry.patch<types::BlendMode>(toEntity(block), [mode](types::BlendMode& value) { value = mode; });
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      entities, toEntity(block), "blend/mode", [mode](core::ServiceRegistry& services, ecs::Entity target) {
        auto& registry = services.get<entities::SceneEntitiesService>().registry;
        if (!registry.allOf<types::BlendMode>(target)) return;
        registry.patch<types::BlendMode>(target, [mode](types::BlendMode& value) { value = mode; });
      });
  return {};
}

}  // namespace qor
