// Selection through the facade: SelectedTag marks selected blocks,
// PreviouslySelectedTag those that lost their selection, and
// DisableSelectionTag blocks whose selection is switched off.
#include <algorithm>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/actions/grouping.h"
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


std::optional<Error> refuseRenderBlock(const ecs::Registry& registry, ecs::Entity entity,
                                       std::source_location location = std::source_location::current()) {
  if (!registry.allOf<designblocks::RenderBlockTag>(entity)) return std::nullopt;
  return Error(ErrorId::BLOCK_TYPE_CANNOT_BE_SELECTED,
               {{"type", registry.get<designblocks::DesignBlockType>(entity).key}}, location);
}

// Takes the selection from the block and marks it as previously selected.
void deselect(ecs::Registry& registry, ecs::Entity entity) {
  registry.remove<selection::SelectedTag>(entity);
  registry.getOrEmplace<selection::PreviouslySelectedTag>(entity);
}

}  // namespace

QORResult<void> QOR::setSelectionEnabled(Block block, bool enabled) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  const ecs::Entity entity = toEntity(block);
  if (auto error = refuseRenderBlock(registry, entity)) return std::move(*error);
  if (registry.allOf<designblocks::PermanentlyNonSelectableTag>(entity)) {
    return Error(ErrorId::BLOCK_TYPE_PERMANENTLY_NON_SELECTABLE,
                 {{"type", registry.get<designblocks::DesignBlockType>(entity).key}});
  }
  if (enabled) {
    registry.remove<designblocks::DisableSelectionTag>(entity);
    return {};
  }
  if (registry.allOf<selection::SelectedTag>(entity)) deselect(registry, entity);
  registry.getOrEmplace<designblocks::DisableSelectionTag>(entity);
  return {};
}

QORResult<bool> QOR::isSelectionEnabled(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  if (auto error = refuseRenderBlock(registry, toEntity(block))) return std::move(*error);
  return !registry.allOf<designblocks::DisableSelectionTag>(toEntity(block));
}

QORResult<bool> QOR::isSelected(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  if (auto error = refuseRenderBlock(registry, toEntity(block))) return std::move(*error);
  return registry.allOf<selection::SelectedTag>(toEntity(block));
}

QORResult<void> QOR::setSelected(Block block, bool selected) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  const ecs::Entity entity = toEntity(block);
  if (auto error = refuseRenderBlock(registry, entity)) return std::move(*error);
  const bool isSelectedNow = registry.allOf<selection::SelectedTag>(entity);
  if (selected == isSelectedNow) return {};
  if (!selected) {
    // An emptied text block that is being edited is not removed here: the
    // block's text is not kept by the engine yet.
    deselect(registry, entity);
    return {};
  }
  if (registry.allOf<designblocks::DisableSelectionTag>(entity)) return Error(ErrorId::BLOCK_SELECTION_DISABLED);
  if (auto error = checkPermission(*this, block, "editor/select")) return std::move(*error);
  registry.emplace<selection::SelectedTag>(entity);
  return {};
}

QORResult<void> QOR::select(Block block) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  designblocks::DesignBlockActions::deselectAll(entities);
  return setSelected(block, true);
}

std::vector<Block> QOR::findAllSelected() {
  auto& registry = getServices().get<entities::SceneEntitiesService>().registry;
  std::vector<Block> blocks;
  for (const ecs::Entity entity : registry.view<selection::SelectedTag, designblocks::DesignBlockTag>(
           ecs::exclude<designblocks::GeneratedDesignBlockTag>)) {
    blocks.push_back(static_cast<Block>(entity));
  }
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

}  // namespace qor
