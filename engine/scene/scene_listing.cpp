/*
 * Flattens the root scene's tree into one list and marks which entries can be selected.
 * listSceneBlocks first derives a context group from the selection, then walks the tree with an
 * explicit work queue instead of recursion, testing each block's flags, scope and group.
 * getAllCommand wraps it for the command interface and turns a missing root scene into an error.
 * Neither changes the scene.
 */
#include "engine/scene/scene_listing.h"

#include <deque>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/scene/scene_queries.h"

namespace qor::commands {

namespace db = designblocks;
using ecs::Entity;

namespace {

// The block's parent when that parent is a group, else null.
Entity groupOf(const ecs::Registry& reg, Entity e) {
  // Only the direct parent counts, so in nested groups the answer is the innermost one.
  const auto* parent = std::as_const(reg).tryGet<scene::Parent>(e);
  if (parent == nullptr || !reg.allOf<db::Group>(parent->value)) return ecs::nullEntity;
  return parent->value;
}

}  // namespace

std::vector<GetAllResultItem> listSceneBlocks(core::ServiceRegistry& services) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  const auto& reg = sceneEntities.registry;
  std::vector<GetAllResultItem> items;
  const Entity root = scene::findRootScene(sceneEntities);
  if (scene::isNullId(root) || !reg.valid(root)) return items;
  const settings::QORSettings& settings =
      getSingletonComponent<settings::QORSettings>(services.get<entities::MainEntitiesService>().registry);

  // Null stays in place when nothing is selected or the selected block is in no group; then only
  // blocks outside groups can be selectable. With a block of group G selected, its siblings in G
  // pass, while G itself passes only if its own parent is G's context, which it is not.
  Entity contextGroup = ecs::nullEntity;
  if (const auto* selected = reg.findStorage<selection::SelectedTag>(); selected != nullptr && selected->size() > 0) {
    contextGroup = groupOf(reg, selected->at(selected->size() - 1));
  }

  // Taking from the front and inserting children at the front gives pre-order. For a root with
  // children A and B, and C below A, the queue goes root, then A B, then C B, then B, so the list
  // reads root, A, C, B.
  std::deque<Entity> work{root};
  while (!work.empty()) {
    const Entity e = work.front();
    work.pop_front();
    const bool permitted = !reg.anyOf<db::DisableSelectionTag, db::HiddenTag>(e) &&
                           db::isAllowedByScope(sceneEntities, settings, "editor/select", e);
    const auto* type = std::as_const(reg).tryGet<db::DesignBlockType>(e);
    // A block without a type is still listed, with an empty key, and its children are still
    // visited.
    items.push_back(GetAllResultItem{e, type != nullptr ? type->key : std::string(),
                                     permitted && groupOf(reg, e) == contextGroup});
    std::vector<Entity> children;
    // Hidden children are collected too, since they belong in the list and are merely marked as
    // not selectable.
    db::DesignBlockUtils::collectChildren(e, sceneEntities, false, false, children);
    work.insert(work.begin(), children.begin(), children.end());
  }
  return items;
}

void getAllCommand(core::ServiceRegistry& services, const Arguments& /*arguments*/, CallbackFn callback) {
  const auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const Entity root = scene::findRootScene(services.get<entities::SceneEntitiesService>());
  // Checked here as well because listSceneBlocks answers a missing root with an empty list, which
  // the command has to report as an error. A successful answer therefore holds at least the scene
  // itself.
  if (scene::isNullId(root) || !reg.valid(root)) {
    if (callback) callback(Result<ecs::MetaAny>(Error(ErrorId::EDITOR_NO_SCENE_AVAILABLE)));
    return;
  }
  if (callback) callback(Result<ecs::MetaAny>(ecs::MetaAny(listSceneBlocks(services))));
}

}  // namespace qor::commands
