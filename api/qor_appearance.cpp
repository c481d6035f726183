// On/off states of a design block kept as marker components: hidden,
// clipped, transform-locked and highlighting switched off. Render blocks
// have none of them.
#include <optional>
#include <source_location>
#include <string>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/entities/entities_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"

namespace qor {

namespace {


// Adds the marker unless the block already carries it, so that a repeated
// switch raises no second construction signal.
template <typename Tag>
void addWhenAbsent(ecs::Registry& registry, ecs::Entity entity) {
  registry.getOrEmplace<Tag>(entity);
}

template <typename Tag>
void setMarker(ecs::Registry& registry, ecs::Entity entity, bool present) {
  if (present) {
    addWhenAbsent<Tag>(registry, entity);
  } else {
    registry.remove<Tag>(entity);
  }
}

// The error `id` naming the block's type key when the block is a render
// block, else nothing.
std::optional<Error> refuseRenderBlock(const ecs::Registry& registry, ecs::Entity entity, ErrorId id,
                                       std::source_location location = std::source_location::current()) {
  if (!registry.allOf<designblocks::RenderBlockTag>(entity)) return std::nullopt;
  return Error(id, {{"type", registry.get<designblocks::DesignBlockType>(entity).key}}, location);
}

}  // namespace

QORResult<void> QOR::setVisible(Block block, bool visible) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = checkPermission(*this, block, "layer/visibility")) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  if (auto error = refuseRenderBlock(registry, toEntity(block), ErrorId::BLOCK_TYPE_NO_VISIBILITY_STATE)) {
    return std::move(*error);
  }
  setMarker<designblocks::HiddenTag>(registry, toEntity(block), !visible);
  return {};
}

QORResult<bool> QOR::isVisible(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  if (auto error = refuseRenderBlock(registry, toEntity(block), ErrorId::BLOCK_TYPE_NO_VISIBILITY_STATE)) {
    return std::move(*error);
  }
  return !registry.allOf<designblocks::HiddenTag>(toEntity(block));
}

QORResult<void> QOR::setClipped(Block block, bool clipped) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = checkPermission(*this, block, "layer/clipping")) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  if (auto error = refuseRenderBlock(registry, toEntity(block), ErrorId::BLOCK_TYPE_CANNOT_BE_CLIPPED)) {
    return std::move(*error);
  }
  setMarker<designblocks::ClippedTag>(registry, toEntity(block), clipped);
  return {};
}

QORResult<bool> QOR::isClipped(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  if (auto error = refuseRenderBlock(registry, toEntity(block), ErrorId::BLOCK_TYPE_CANNOT_BE_CLIPPED)) {
    return std::move(*error);
  }
  return registry.allOf<designblocks::ClippedTag>(toEntity(block));
}

QORResult<void> QOR::setTransformLocked(Block block, bool locked) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  if (auto error = refuseRenderBlock(registry, toEntity(block), ErrorId::BLOCK_TYPE_CANNOT_BE_LOCKED)) {
    return std::move(*error);
  }
  if (registry.allOf<designblocks::Camera>(toEntity(block))) return Error(ErrorId::BLOCK_CAMERA_TRANSFORM_LOCK);
  setMarker<designblocks::TransformLockedTag>(registry, toEntity(block), locked);
  return {};
}

QORResult<bool> QOR::isTransformLocked(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  if (auto error = refuseRenderBlock(registry, toEntity(block), ErrorId::BLOCK_TYPE_CANNOT_BE_LOCKED)) {
    return std::move(*error);
  }
  return registry.allOf<designblocks::TransformLockedTag>(toEntity(block));
}

QORResult<void> QOR::setHighlightingEnabled(Block block, bool enabled) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  if (auto error = refuseRenderBlock(registry, toEntity(block), ErrorId::BLOCK_TYPE_NO_HIGHLIGHTING)) {
    return std::move(*error);
  }
  setMarker<designblocks::DisableHighlightTag>(registry, toEntity(block), !enabled);
  return {};
}

QORResult<bool> QOR::isHighlightingEnabled(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  if (auto error = refuseRenderBlock(registry, toEntity(block), ErrorId::BLOCK_TYPE_NO_HIGHLIGHTING)) {
    return std::move(*error);
  }
  return !registry.allOf<designblocks::DisableHighlightTag>(toEntity(block));
}

}  // namespace qor
