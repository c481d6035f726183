/*
 * Keeps the selection as tags on the blocks themselves: SelectedTag marks a selected block and
 * DisableSelectionTag one that may not be selected, so no separate list has to be kept in step. A
 * block gains SelectedTag only in setSelected, which select calls after clearing the selection.
 * Deselecting through setSelected can also destroy the block, when it is a text block that editing
 * left empty.
 */
#include "engine/operations/block_selection.h"

#include <algorithm>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/grouping.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/operations/block_checks.h"
#include "engine/settings/settings_access.h"

namespace qor::operations {

namespace {

using entities::SceneEntitiesService;

// The block check, then the refusal of render blocks.
std::optional<Error> checkSelectable(const SceneEntitiesService& entities, ecs::Entity block) {
  if (auto error = scene::unknownBlockError(entities, block)) return error;
  return refuseRenderBlock(entities.registry, block, ErrorId::BLOCK_TYPE_CANNOT_BE_SELECTED);
}

// A text block left empty by its editing goes when it is deselected and
// may be destroyed.
void removeEmptiedTextBlock(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<SceneEntitiesService>();
  const auto* text = entities.registry.tryGet<designblocks::Text>(block);
  // All three conditions must hold: an empty text block that carries no TextEditingState is kept.
  if (text == nullptr || !text->text.empty() || !entities.registry.allOf<text::TextEditingState>(block)) return;
  const auto& current = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  // A refused scope is no error here: the block stays, deselected and empty, and setSelected still
  // succeeds.
  if (!designblocks::isAllowedByScope(entities, current, "lifecycle/destroy", block)) return;
  // The block may be gone after this, so a caller must not use it again.
  designblocks::DesignBlockActions::destroyBlock(services, block);
}

}  // namespace

Result<void> setSelectionEnabled(core::ServiceRegistry& services, ecs::Entity block, bool enabled) {
  auto& entities = services.get<SceneEntitiesService>();
  if (auto error = checkSelectable(entities, block)) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  // Tested before looking at the requested value, so switching selection off is refused for such a
  // block as well.
  if (registry.allOf<designblocks::PermanentlyNonSelectableTag>(block)) {
    return Error(ErrorId::BLOCK_TYPE_PERMANENTLY_NON_SELECTABLE, {{"type", typeKeyOf(registry, block)}});
  }
  if (enabled) {
    // Only lifts the bar: a block that was deselected when selection was switched off does not
    // become selected again.
    registry.remove<designblocks::DisableSelectionTag>(block);
    return {};
  }
  // Deselecting along with adding the tag keeps a block from being selected and disabled at once.
  // It calls deselect directly instead of setSelected, so an emptied text block is not destroyed
  // here.
  designblocks::DesignBlockActions::deselect(registry, block);
  // getOrEmplace allows the call to be repeated on a block that is already disabled.
  registry.getOrEmplace<designblocks::DisableSelectionTag>(block);
  return {};
}

Result<bool> isSelectionEnabled(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = checkSelectable(entities, block)) return std::move(*error);
  return !entities.registry.allOf<designblocks::DisableSelectionTag>(block);
}

Result<bool> isSelected(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = checkSelectable(entities, block)) return std::move(*error);
  return entities.registry.allOf<selection::SelectedTag>(block);
}

Result<void> setSelected(core::ServiceRegistry& services, ecs::Entity block, bool selected) {
  auto& entities = services.get<SceneEntitiesService>();
  if (auto error = checkSelectable(entities, block)) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  // Keeps emplace below from meeting a tag that is already there, and keeps an unselected block
  // away from the removal of emptied text: deselecting an empty text block that was not selected
  // leaves it in place.
  if (selected == registry.allOf<selection::SelectedTag>(block)) return {};
  if (!selected) {
    designblocks::DesignBlockActions::deselect(registry, block);
    // Has to be the last use of the block on this path, since it may destroy it.
    removeEmptiedTextBlock(services, block);
    return {};
  }
  // Only selecting is subject to the disabled tag and the scope; deselecting has already returned
  // above.
  if (registry.allOf<designblocks::DisableSelectionTag>(block)) return Error(ErrorId::BLOCK_SELECTION_DISABLED);
  if (auto error = checkScope(services, block, "editor/select")) return std::move(*error);
  registry.emplace<selection::SelectedTag>(block);
  return {};
}

Result<void> select(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // Runs before the remaining checks in setSelected, so a block refused there leaves nothing
  // selected. It also clears this block's own tag, so a block that was already selected goes
  // through those checks again instead of returning early.
  designblocks::DesignBlockActions::deselectAll(entities);
  return setSelected(services, block, true);
}

std::vector<ecs::Entity> findAllSelected(core::ServiceRegistry& services) {
  auto& registry = services.get<SceneEntitiesService>().registry;
  std::vector<ecs::Entity> blocks;
  for (const ecs::Entity entity : registry.view<selection::SelectedTag, designblocks::DesignBlockTag>(
           ecs::exclude<designblocks::GeneratedDesignBlockTag>)) {
    blocks.push_back(entity);
  }
  // Makes the result independent of the order in which the view yields entities.
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

}  // namespace qor::operations
