/*
 * Turns a double click into at most one editor action per run. The blocks hit are gathered first,
 * from handle marks or else from the pointer, and the system goes on only with exactly one block.
 * Cropping is tried before text editing, and both go through the action registry.
 */
#include "engine/editor/double_click_edit_mode_system.h"

#include <vector>

#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/model/scope_permissions.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/selection/selection_components.h"
#include "engine/scene/scene_queries.h"
#include "engine/selection/input_queries.h"
#include "engine/settings/qor_settings.h"

namespace qor::editor {

namespace {

using ecs::Entity;

// The design blocks double-clicked in this pass. The transform handles mark
// them with DoubleClickedHandleTag; while no handle marks any, a
// double-click release counts for the selected blocks under the pointer.
std::vector<Entity> doubleClickedBlocks(const entities::SceneEntitiesService& scene, const inputs::InputState& input) {
  auto& reg = const_cast<ecs::Registry&>(scene.registry);
  std::vector<Entity> blocks;
  // Once a mark exists the pointer is not consulted, even if the marks sit on entities that are
  // not design blocks and the list stays empty.
  if (!reg.storage<DoubleClickedHandleTag>().empty()) {
    reg.view<DoubleClickedHandleTag, designblocks::DesignBlockTag>().each([&blocks](Entity e) { blocks.push_back(e); });
    return blocks;
  }
  // Without `changed` the newest entry is an old one, and the same release would be taken again in
  // later updates.
  if (!input.changed || !inputs::isDoubleClickRelease(input)) return blocks;
  const auto& ev = inputs::newestEntry(input);
  reg.view<selection::SelectedTag, designblocks::DesignBlockTag>(ecs::exclude<designblocks::PageTag>)
      .each([&](Entity e) {
        if (scene::isScreenPointInBlock(scene, e, {ev.position.x, ev.position.y})) blocks.push_back(e);
      });
  return blocks;
}

void changeEditMode(core::ServiceRegistry& services) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>().registry;
  const auto& settings = getSingletonComponent<settings::QORSettings>(main);
  const std::vector<Entity> blocks = doubleClickedBlocks(scene, getSingletonComponent<inputs::InputState>(main));
  // Two overlapping selected blocks under the pointer give a list of two, and neither is entered.
  if (blocks.size() != 1) return;
  const Entity block = blocks.front();
  auto* actions = services.getService<core::ActionRegistry>();
  if (actions == nullptr) return;
  if (settings.doubleClickToCropEnabled && designblocks::DesignBlockUtils::isCroppable(scene, block) &&
      designblocks::isAllowedByScope(scene, settings, "layer/crop", block)) {
    actions->runAction("crop.enter", "null", nullptr);
    // Returns whatever the action did, so a text-editable block that can be cropped does not start
    // both modes.
    return;
  }
  if (scene.registry.allOf<TextEditableTag>(block)) actions->runAction("text.edit", "null", nullptr);
}

}  // namespace

// The system works on the registry captured here by reference, not on the one passed to it, so
// that registry has to outlive the system.
std::unique_ptr<entities::FunctionalSystem> createChangeEditModeAfterDoubleClickSystem(core::ServiceRegistry& services) {
  return std::make_unique<entities::FunctionalSystem>([&services](core::ServiceRegistry&) { changeEditMode(services); },
                                                      "Change Edit Mode after Double Click System");
}

}  // namespace qor::editor
