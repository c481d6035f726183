/*
 * Looks up the current page on each update and derives its tag from the edit mode alone, so no
 * state is kept between updates and changes of mode or page are picked up on the next one.
 */
#include "engine/editor/crop/crop_mode_highlight_system.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/tag_switch.h"
#include "engine/editor/crop/crop_edit_mode.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/current_page.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

void CropModeHighlightSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  const auto& settings = getSingletonComponent<settings::QORSettings>(main);
  // With the setting off, the page's tag is left as it is, neither added nor removed.
  if (!settings.page.highlightWhenCropping) return;
  const EditorState& state = getSingletonComponent<EditorState>(main);
  auto& reg = entities.registry;
  const ecs::Entity root = scene::findRootScene(entities);
  // The root has to be a live entity before the page search starts from it; the page found is
  // checked in the same way before it is tagged.
  if (scene::isNullId(root) || !reg.valid(root)) return;
  const ecs::Entity page = scene::findCurrentPage(entities, designblocks::LaidOutScene::duringPass(reg), root,
                                                  settings.camera.safeAreaInsets);
  if (scene::isNullId(page) || !reg.valid(page)) return;
  ecs::setTag<designblocks::DisableHighlightTag>(reg, page, state.editMode != kCropEditModeId);
}

}  // namespace qor::editor
