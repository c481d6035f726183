/*
 * Reads and writes a block's opacity and blend mode, each held as a component whose presence is
 * what support means. The setters change an existing component and never add one, so they cannot
 * give a block a property it lacks. An opacity write ends with the block itself, while a blend
 * mode write also hands over a function that repeats it on other blocks.
 */
#include "engine/operations/block_opacity.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/operations/block_checks.h"

namespace qor::operations {

namespace {

// False means a known block without the component; an unknown block is an error.
template <typename T>
Result<bool> carries(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  return entities.registry.allOf<T>(block);
}

// +0, -0 and every finite value in (0, 1]; NaN fails both comparisons.
bool isUnitValue(float value) { return value >= 0.0f && value <= 1.0f; }

}  // namespace

Result<bool> supportsOpacity(core::ServiceRegistry& services, ecs::Entity block) {
  return carries<types::Opacity>(services, block);
}

Result<float> getOpacity(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  const auto* opacity = entities.registry.tryGet<types::Opacity>(block);
  // This id differs from the one setOpacity gives for the same lack, so a caller matching on ids
  // has to know both.
  if (opacity == nullptr) return Error(ErrorId::BLOCK_MISSING_REQUESTED_COMPONENT);
  return opacity->value;
}

Result<void> setOpacity(core::ServiceRegistry& services, ecs::Entity block, float opacity) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = checkScope(services, block, "layer/opacity")) return std::move(*error);
  // Values outside the range are refused, not clamped: 1.5 returns the error and the old opacity
  // stays. This precedes the support check, so a bad value on a block without opacity reports the
  // value.
  if (!isUnitValue(opacity)) {
    return Error(ErrorId::BLOCK_VALUE_NOT_FINITE_IN_UNIT_RANGE, {{"value", static_cast<double>(opacity)}});
  }
  // `replace` needs an existing component, which this line ensures.
  if (!entities.registry.allOf<types::Opacity>(block)) return Error(ErrorId::BLOCK_OPACITY_UNSUPPORTED);
  entities.registry.replace<types::Opacity>(block, types::Opacity{opacity});
  return {};
}

Result<bool> supportsBlendMode(core::ServiceRegistry& services, ecs::Entity block) {
  return carries<types::BlendMode>(services, block);
}

Result<types::BlendMode> getBlendMode(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  const auto* mode = entities.registry.tryGet<types::BlendMode>(block);
  if (mode == nullptr) return Error(ErrorId::BLOCK_BLEND_MODE_UNSUPPORTED);
  // The component is the mode itself, returned as a copy; Opacity wraps its number in a field.
  return *mode;
}

Result<void> setBlendMode(core::ServiceRegistry& services, ecs::Entity block, types::BlendMode mode) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // Support is checked before the scope here, the reverse of setOpacity, so a block without a
  // blend mode reports that first.
  if (!entities.registry.allOf<types::BlendMode>(block)) return Error(ErrorId::BLOCK_BLEND_MODE_UNSUPPORTED);
  if (auto error = checkScope(services, block, "layer/blendMode")) return std::move(*error);
  entities.registry.patch<types::BlendMode>(block, [mode](types::BlendMode& value) { value = mode; });
  // Comes after the block's own change. The function captures `mode` by value and finds its
  // registry through the services passed to it, so it holds no reference to anything local to this
  // call.
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      entities, block, "blend/mode", [mode](core::ServiceRegistry& target, ecs::Entity other) {
        auto& registry = target.get<entities::SceneEntitiesService>().registry;
        // A block without a blend mode is skipped silently, since patching needs the component and
        // the function has no way to return an error.
        if (!registry.allOf<types::BlendMode>(other)) return;
        registry.patch<types::BlendMode>(other, [mode](types::BlendMode& value) { value = mode; });
      });
  return {};
}

}  // namespace qor::operations
