/*
 * Makes at most one point selection request per update from the newest input entry. update first
 * rules out unchanged input, forbidden selection, a missing camera and a clicked handle;
 * clickContext then gathers what lies around the pointer, clickRequest picks the flags, and update
 * fills in the mode last.
 */
#include "engine/editor/selection/selection_system.h"

#include <optional>

#include "engine/core/service_registry.h"
#include "engine/editor/selection/selection_request.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/scene_queries.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

using ecs::Entity;
using selection::SelectionModeComponent;

struct ClickContext {
  bool layoutIsFree = false;
  bool marqueeModifier = false;
  bool clickableHandleHovered = false;
  bool overDragHandle = false;
};

// The cast is there to open a view on a const registry; the loop only sets a flag in the result
// and changes nothing in the scene.
ClickContext clickContext(const entities::SceneEntitiesService& scene, const settings::QORSettings& settings,
                          const inputs::InputState& input) {
  const auto& reg = scene.registry;
  ClickContext c;
  const Entity root = scene::findRootScene(scene);
  if (reg.valid(root)) {
    const auto* props = reg.tryGet<designblocks::SceneProps>(root);
    // A root scene without SceneProps counts as not free, so pages stay excluded on a press.
    c.layoutIsFree = props != nullptr && props->layout == types::SceneLayout::Free;
  }
  c.marqueeModifier = inputs::isMarqueeMoveOverrideActive(settings, input);
  const_cast<ecs::Registry&>(reg).view<HoveredHandleTag, HandleCanBeClickedTag>(ecs::exclude<TransformEditMainHandleTag>)
      .each([&c](Entity) { c.clickableHandleHovered = true; });
  c.overDragHandle = input.pointerOverDragHandle;
  return c;
}

// The flags of the request this event makes, if any.
std::optional<SelectionModeComponent> clickRequest(const inputs::InputState& input, const settings::QORSettings& settings,
                                                   const ClickContext& c) {
  const auto& ev = inputs::newestEntry(input);
  const bool modifier = ev.shiftIsHeld || ev.commandIsHeld;
  // The values are the mode, without pages, without groups, and clicked. The 0 is only filled in
  // for now; update overwrites it.
  const SelectionModeComponent onRelease{0, false, false, true};
  if (ev.isTouch) {
    // The touch branch returns in every case, so the modifier rules further down never apply to
    // touch.
    if (inputs::isClickRelease(input)) return onRelease;
    if (!inputs::isClickPress(input)) return std::nullopt;
    if (!settings.touch.dragStartCanSelect || c.overDragHandle || c.clickableHandleHovered) return std::nullopt;
    return SelectionModeComponent{0, !c.layoutIsFree, true, false};
  }
  // A press with Shift makes no request and waits for the release. A press with Command does the
  // same unless the marquee override is active.
  if (inputs::isSingleClickPress(input) && !ev.shiftIsHeld && (!ev.commandIsHeld || c.marqueeModifier)) {
    // Command lets a press through a drag handle, but not through a hovered clickable handle.
    if (c.clickableHandleHovered || (c.overDragHandle && !ev.commandIsHeld)) return std::nullopt;
    // In a scene that is not free, a plain press gives {0, true, true, false}, and one with
    // Command {0, false, true, false}, which lets pages in.
    return SelectionModeComponent{0, !(c.layoutIsFree || ev.commandIsHeld), true, false};
  }
  // With the marquee override active a modified release makes nothing, as its press has already
  // selected; the two checks after this one need a release without modifiers.
  if (inputs::isClickRelease(input) && !c.marqueeModifier && modifier) return onRelease;
  if (inputs::isDoubleClickRelease(input) && !modifier) return onRelease;
  if (inputs::isSingleClickRelease(input) && !modifier) return onRelease;
  return std::nullopt;
}

}  // namespace

void SelectionSystem::update(core::ServiceRegistry& registry) const {
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  auto& scene = registry.get<entities::SceneEntitiesService>();
  const inputs::InputState& input = getSingletonComponent<inputs::InputState>(main);
  if (!input.changed || !getSingletonComponent<EditorState>(main).selectionAllowed) return;
  const Entity camera = rootSceneCamera(scene);
  if (camera == ecs::nullEntity) return;
  bool handleClicked = false;
  // Main transform handles are left out, so a click on one can still select.
  scene.registry.view<ClickedHandleTag>(ecs::exclude<TransformEditMainHandleTag>).each([&handleClicked](Entity) {
    handleClicked = true;
  });
  if (handleClicked) return;
  const auto& settings = getSingletonComponent<settings::QORSettings>(main);
  const ClickContext context = clickContext(scene, settings, input);
  std::optional<SelectionModeComponent> request = clickRequest(input, settings, context);
  if (!request) return;
  const auto& ev = inputs::newestEntry(input);
  // The marquee override is tested first because its modifier may be Command, which would
  // otherwise turn the selection into a toggle.
  request->mode = context.marqueeModifier ? selection::kSelectTopmost
                  : (ev.shiftIsHeld || ev.commandIsHeld) ? selection::kToggleTopmost
                                                         : selection::kSelectTopmost;
  requestPointSelection(scene, camera, selection::SelectionPoint{{ev.position.x, ev.position.y}, *request});
}

}  // namespace qor::editor
