/*
 * Selects a page when the setting asks for it and no block is selected. While something is
 * selected, update only notes its page in lastPage_; once the selection is empty, it picks the
 * only page, the noted one or the current one and tags it. lastPage_ is therefore state carried
 * from one pass to the next.
 */
#include "engine/selection/auto_select_page.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/current_page.h"
#include "engine/scene/scene_queries.h"

namespace qor::selection {

namespace {

namespace db = designblocks;
using ecs::Entity;

}  // namespace

void AutoSelectPageSystem::update(core::ServiceRegistry& registry) const {
  const auto& settings = getSingletonComponent<settings::QORSettings>(registry.get<entities::MainEntitiesService>().registry);
  if (!settings.page.selectWhenNoBlocksSelected) return;
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  Entity selected = ecs::nullEntity;
  // Generated blocks do not count, so a selection made up of them alone is treated as empty.
  reg.view<SelectedTag, db::DesignBlockTag>(ecs::exclude<db::GeneratedDesignBlockTag>).each([&selected](Entity e) {
    if (selected == ecs::nullEntity) selected = e;
  });
  if (selected != ecs::nullEntity) {
    const Entity page = scene::pageOf(reg, selected);
    if (page != ecs::nullEntity) lastPage_ = page;
    return;
  }
  Entity candidate = ecs::nullEntity;
  const auto& pages = reg.storage<db::PageTag>();
  if (pages.size() == 1) {
    candidate = pages.at(0);
  } else if (lastPage_ != ecs::nullEntity && reg.valid(lastPage_)) {
    candidate = lastPage_;
  } else {
    // A selected page can be missed by the view above, for instance because it is generated; the
    // selection is then left alone.
    bool pageSelected = false;
    reg.view<db::PageTag, SelectedTag>().each([&pageSelected](Entity) { pageSelected = true; });
    if (pageSelected) return;
    candidate = scene::findCurrentPage(entities, designblocks::LaidOutScene::duringPass(reg),
                                       scene::findRootScene(entities), settings.camera.safeAreaInsets);
    if (candidate == ecs::nullEntity) return;
  }
  // SelectedTag is tested here because the branches for a single page and for lastPage_ did not
  // look at it, and emplace needs an entity without the tag.
  if (!reg.valid(candidate) || reg.anyOf<db::RenderBlockTag, db::DisableSelectionTag, SelectedTag>(candidate) ||
      !db::isAllowedByScope(entities, settings, "editor/select", candidate)) {
    return;
  }
  reg.emplace<SelectedTag>(candidate);
  // The note is used up; a later pass that finds a selected block fills it again.
  lastPage_ = ecs::nullEntity;
}

}  // namespace qor::selection
