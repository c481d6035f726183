/*
 * Sends a double click to the first edit that takes it: a page title, then cropping, then text.
 * Titles are tried from the pointer alone, before blocks are gathered, because a title lies beside
 * its page and the click may hit no block. If no title edit starts, the blocks come from handle
 * marks or else from the selection under the pointer, and exactly one is needed. Edits are started
 * through the action registry, and without one nothing starts.
 */
#include "engine/editor/modes/double_click_edit_mode_system.h"

#include <string>
#include <vector>

#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/editor/camera/camera_view.h"
#include "engine/editor/pages/page_title_editing.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/scene_queries.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

using ecs::Entity;

// The design blocks double-clicked in this pass. The transform handles mark
// them with DoubleClickedHandleTag; while no handle marks any, a
// double-click release counts for the selected blocks under the pointer.
std::vector<Entity> doubleClickedBlocks(const entities::SceneEntitiesService& scene, const inputs::InputState& input) {
  // The storage and the views are asked of a mutable registry, though no component is added or
  // removed here.
  auto& reg = const_cast<ecs::Registry&>(scene.registry);
  std::vector<Entity> blocks;
  if (!reg.storage<DoubleClickedHandleTag>().empty()) {
    reg.view<DoubleClickedHandleTag, designblocks::DesignBlockTag>().each([&blocks](Entity e) { blocks.push_back(e); });
    // Marks settle the matter even when the list is empty; the pointer test below is for passes
    // without marks.
    return blocks;
  }
  if (!input.changed || !inputs::isDoubleClickRelease(input)) return blocks;
  const auto& ev = inputs::newestEntry(input);
  // Made once before the loop and shared by the tests of all the blocks.
  const auto laidOut = designblocks::LaidOutScene::duringPass(scene.registry);
  // Pages are excluded, so a page gets into the list only through a handle mark.
  reg.view<selection::SelectedTag, designblocks::DesignBlockTag>(ecs::exclude<designblocks::PageTag>)
      .each([&](Entity e) {
        if (scene::isScreenPointInBlock(scene, laidOut, e, {ev.position.x, ev.position.y})) blocks.push_back(e);
      });
  return blocks;
}

// How far above and below the title's rectangle a pointer still hits it.
constexpr float kTitleTolerance = 8.0f;

// The page's and the title's rectangles on screen; none when either lacks
// what places it.
std::optional<std::pair<designblocks::BoundingBox, designblocks::BoundingBox>> pageAndTitleOnScreen(
    const entities::SceneEntitiesService& scene, Entity page, Entity title) {
  const auto& reg = scene.registry;
  const auto* world = reg.tryGet<scene::LocalToWorld>(page);
  const auto* pageFrame = reg.tryGet<designblocks::DesignBlockFrame>(page);
  const auto* local = reg.tryGet<scene::LocalToParent>(title);
  const auto* titleFrame = reg.tryGet<designblocks::DesignBlockFrame>(title);
  const Entity sceneBlock = findSceneOfBlock(scene, page);
  if (world == nullptr || pageFrame == nullptr || local == nullptr || titleFrame == nullptr ||
      sceneBlock == ecs::nullEntity) {
    return std::nullopt;
  }
  // Takes page coordinates to the world and then through the camera to the screen, the space in
  // which the pointer position is compared.
  const glm::mat4 onScreen = scene::getCameraMatrix(scene, sceneBlock, ecs::nullEntity) * world->value;
  const glm::vec4 none{0.0f};
  // The title's own transform is applied first and the page's after it, so the title is placed
  // relative to its page.
  return std::make_pair(designblocks::DesignBlockUtils::transformFrameBounds(onScreen, *pageFrame, none),
                        designblocks::DesignBlockUtils::transformFrameBounds(onScreen * local->value, *titleFrame, none));
}

// Runs "page.title.edit" for the page when its title shows (and, with
// `checkPointer`, the pointer is on it, beside the page); true when the
// edit started or the action answers later.
bool tryStartTitleEditing(core::ServiceRegistry& services, const entities::SceneEntitiesService& scene,
                          const inputs::InputState& input, Entity page, bool checkPointer) {
  const Entity title = getPageTitleBlock(scene, page);
  // A page without a valid title block cannot be edited this way, with or without the pointer
  // check.
  if (!scene.registry.valid(title)) return false;
  if (checkPointer) {
    const auto rects = pageAndTitleOnScreen(scene, page, title);
    if (!rects) return false;
    const auto& [pageRect, titleRect] = *rects;
    const auto& at = inputs::newestEntry(input).position;
    // The height is checked against the title, the width against the page, so a click to the right
    // of a short title still hits. With the title at y 70 to 90 and the page from y 100, y 62 to
    // 98 hits. With the title at 80 to 95 the tolerance reaches 103, but y 101 is refused because
    // it lies on the page.
    const bool onTitle = titleRect.min.y - kTitleTolerance <= at.y && at.y <= titleRect.max.y + kTitleTolerance &&
                         pageRect.min.x <= at.x && at.x <= pageRect.max.x &&
                         (at.y < pageRect.min.y || at.y > pageRect.max.y);
    if (!onTitle) return false;
  }
  auto* actions = services.getService<core::ActionRegistry>();
  if (actions == nullptr) return false;
  bool called = false;
  bool succeeded = false;
  const bool found = actions->runAction("page.title.edit", "{\"page\":" + std::to_string(ecs::toIntegral(page)) + "}",
                     [&called, &succeeded](const std::string& result, const std::optional<std::string>& error) {
                       called = true;
                       succeeded = !error && result == "true";
                     });
  return found && (!called || succeeded);
}

// A double click beside a page on its title, or anywhere outside the one
// selected page, edits that page's title.
bool startTitleEditingByPointer(core::ServiceRegistry& services, const entities::SceneEntitiesService& scene,
                                const inputs::InputState& input) {
  auto& reg = const_cast<ecs::Registry&>(scene.registry);
  // Collected first, so that no view is being walked when an action changes the scene.
  std::vector<Entity> pages;
  reg.view<designblocks::PageTag>().each([&pages](Entity e) { pages.push_back(e); });
  for (const Entity page : pages) {
    // Pages need not be selected for this, and the first one whose edit starts ends the search.
    if (tryStartTitleEditing(services, scene, input, page, true)) return true;
  }
  std::vector<Entity> selectedPages;
  reg.view<selection::SelectedTag, designblocks::PageTag>().each([&](Entity e) { selectedPages.push_back(e); });
  // With several pages selected a click elsewhere names no single title, so only a direct hit
  // above could start an edit.
  if (selectedPages.size() != 1) return false;
  const Entity page = selectedPages.front();
  const auto* world = reg.tryGet<scene::LocalToWorld>(page);
  const auto* frame = reg.tryGet<designblocks::DesignBlockFrame>(page);
  const Entity sceneBlock = findSceneOfBlock(scene, page);
  // Without the page's rectangle, inside and outside cannot be told apart, and no edit starts.
  if (world == nullptr || frame == nullptr || sceneBlock == ecs::nullEntity) return false;
  const auto rect = designblocks::DesignBlockUtils::transformFrameBounds(
      scene::getCameraMatrix(scene, sceneBlock, ecs::nullEntity) * world->value, *frame, glm::vec4{0.0f});
  const auto& at = inputs::newestEntry(input).position;
  // The edges belong to the page: for a page from 0 to 400 in x and 0 to 300 in y, a click at
  // (400, 300) is inside and one at (600, 50) is outside.
  const bool inside = at.x >= rect.min.x && at.x <= rect.max.x && at.y >= rect.min.y && at.y <= rect.max.y;
  // The pointer check is off, since the click was already found to be away from the page and need
  // not be near the title.
  return !inside && tryStartTitleEditing(services, scene, input, page, false);
}

void changeEditMode(core::ServiceRegistry& services) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>().registry;
  const auto& settings = getSingletonComponent<settings::QORSettings>(main);
  const auto& input = getSingletonComponent<inputs::InputState>(main);
  // Both settings are required: a title that may be edited but is not shown is not offered.
  const bool titles = settings.page.title.canEdit && settings.page.title.show;
  // The release must be new in this update; an old entry would start the edit again.
  if (titles && input.changed && inputs::isDoubleClickRelease(input) && startTitleEditingByPointer(services, scene, input)) {
    return;
  }
  const std::vector<Entity> blocks = doubleClickedBlocks(scene, input);
  // None or several blocks leave the mode as it is.
  if (blocks.size() != 1) return;
  const Entity block = blocks.front();
  // Reached by a page that a handle marked. No double-click release is asked for here, but the
  // pointer must still be on the title.
  if (titles && scene.registry.allOf<designblocks::PageTag>(block) &&
      tryStartTitleEditing(services, scene, input, block, true)) {
    return;
  }
  auto* actions = services.getService<core::ActionRegistry>();
  if (actions == nullptr) return;
  // All three must hold; if one fails, the block can still go on to text editing.
  if (settings.doubleClickToCropEnabled && designblocks::DesignBlockUtils::isCroppable(scene, block) &&
      designblocks::isAllowedByScope(scene, settings, "layer/crop", block)) {
    actions->runAction("crop.enter", "null", nullptr);
    // Leaves even if the action did nothing, so cropping and text editing are not both started by
    // one click.
    return;
  }
  if (scene.registry.allOf<TextEditableTag>(block)) actions->runAction("text.edit", "null", nullptr);
}

}  // namespace

// The captured registry is the one used, and the argument of the call is ignored; it must
// therefore outlive the system.
std::unique_ptr<entities::FunctionalSystem> createChangeEditModeAfterDoubleClickSystem(core::ServiceRegistry& services) {
  return std::make_unique<entities::FunctionalSystem>([&services](core::ServiceRegistry&) { changeEditMode(services); },
                                                      "Change Edit Mode after Double Click System");
}

}  // namespace qor::editor
