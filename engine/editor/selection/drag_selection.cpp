/*
 * Two systems share a rubber band through components on the root scene. The first stores the press
 * and the current pointer in scene coordinates; the second maps them back to pointer coordinates,
 * decides whether the band is on, requests the selection and draws. DragState marks a running drag
 * of any kind, and DragSelectionActiveTag tells that the drag is this band, so both systems give
 * way when the first is present without the second. endBand clears all of this state, which the
 * next press relies on.
 */
#include "engine/editor/selection/drag_selection.h"

#include <algorithm>
#include <cmath>

#include <glm/mat4x4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/editor/selection/selection_request.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/operations/selection_replacement.h"
#include "engine/scene/scene_queries.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

using ecs::Entity;
using inputs::ButtonState;

glm::vec2 mapPoint(const glm::mat4& m, const glm::vec2& p) {
  const glm::vec4 r = m * glm::vec4(p, 0.0f, 1.0f);
  return {r.x, r.y};
}

bool bandAllowed(ecs::Registry& main) {
  const EditorState& editor = getSingletonComponent<EditorState>(main);
  return editor.selectionAllowed && editor.editMode == kTransformEditModeId;
}

void removePositions(ecs::Registry& reg, Entity root) {
  reg.remove<DragSelectionStartMousePosition>(root);
  reg.remove<DragSelectionCurrentMousePosition>(root);
}

void destroyBandGizmos(entities::SceneEntitiesService& scene) {
  if (!scene.registry.storage<DragSelectionGizmoTag>().empty()) {
    scene.destroyEntities(scene.registry.storage<DragSelectionGizmoTag>());
  }
}

// The corners may come in any order: (30, 10) and (10, 25) give position (10, 10) and size (20,
// 15). Both gizmos are parented to the root, so the corners must be in scene coordinates.
void drawBand(entities::SceneEntitiesService& scene, Entity root, const glm::vec2& a, const glm::vec2& b,
              const types::Color& highlight) {
  auto& reg = scene.registry;
  const glm::vec2 position(std::min(a.x, b.x), std::min(a.y, b.y));
  const glm::vec2 size(std::fabs(a.x - b.x), std::fabs(a.y - b.y));
  types::Color fill = highlight;
  // The fill replaces the fourth component whatever the highlight color holds; the outline keeps
  // the color as it is.
  fill.components.w = 0.16f;
  const Entity rect = reg.create();
  reg.emplace<DragSelectionGizmoTag>(rect);
  reg.emplace<scene::RectGizmo>(rect, scene::RectGizmo{position, size, fill});
  reg.emplace<scene::GizmoParent>(rect, scene::GizmoParent{root});
  const Entity outline = reg.create();
  reg.emplace<DragSelectionGizmoTag>(outline);
  scene::OutlineGizmo gizmo;
  gizmo.position = position;
  gizmo.size = size;
  gizmo.width = 1.0f;
  gizmo.color = highlight;
  reg.emplace<scene::OutlineGizmo>(outline, gizmo);
  reg.emplace<scene::GizmoParent>(outline, scene::GizmoParent{root});
}

void endBand(entities::SceneEntitiesService& scene, Entity root, bool active) {
  auto& reg = scene.registry;
  removePositions(reg, root);
  // A press that never turned the band on has just its positions to remove. The steps below would
  // otherwise remove a DragState that is not the band's.
  if (!active) return;
  reg.getOrEmplace<designblocks::NeedsRenderTag>(root);
  destroyBandGizmos(scene);
  reg.emplaceOrReplace<DragState>(root, DragState::Ended);
  // Ended is written and then taken off at once. A DragState left on the root would count as a
  // running drag and keep the next press from being recorded.
  reg.remove<DragState>(root);
  reg.clear<DragSelectionActiveTag>();
}

}  // namespace

void DragSelectionInitAndSyncSystem::update(core::ServiceRegistry& registry) const {
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& reg = scene.registry;
  const inputs::InputState& input = getSingletonComponent<inputs::InputState>(main);
  if (!input.changed || inputs::isTouchInput(input)) return;
  const Entity root = scene::findRootScene(scene);
  const Entity camera = scene::findCameraOfScene(scene, root);
  if (!reg.valid(root) || !reg.valid(camera)) return;
  const bool anyDrag = !reg.storage<DragState>().empty();
  // Another drag owns the pointer. Dropping the positions keeps a band from starting out of an old
  // press once that drag is over.
  if (anyDrag && reg.storage<DragSelectionActiveTag>().empty()) {
    removePositions(reg, root);
    return;
  }
  const auto& ev = inputs::newestEntry(input);
  if (!bandAllowed(main) || inputs::leftButton(ev) == ButtonState::Up) {
    removePositions(reg, root);
    return;
  }
  // The inverse camera matrix takes the pointer into the scene, so the recorded press stays on the
  // same scene point if the camera moves during the drag.
  const glm::mat4 toScene = types::invertTransform(scene::getCameraMatrix(scene, root, camera));
  const glm::vec2 at = mapPoint(toScene, {ev.position.x, ev.position.y});
  // The start is kept for the whole hold and just the current point moves. The press itself writes
  // no current point, so the other system waits for a further input change.
  if (reg.allOf<DragSelectionStartMousePosition>(root)) {
    reg.emplaceOrReplace<DragSelectionCurrentMousePosition>(root, DragSelectionCurrentMousePosition{at});
    return;
  }
  // The button is not up in the newest entry here, so an up before it means it was just pressed. A
  // press refused below, for instance on a handle, is not picked up later while held, because the
  // previous entry is then no longer up.
  const bool freshPress = inputs::leftButton(inputs::previousEntry(input)) == ButtonState::Up;
  if (freshPress && !anyDrag && reg.storage<ClickedHandleTag>().empty() && !input.pointerOverDragHandle) {
    reg.emplaceOrReplace<DragSelectionStartMousePosition>(root, DragSelectionStartMousePosition{at});
  }
}

void DragSelectionSystem::update(core::ServiceRegistry& registry) const {
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& reg = scene.registry;
  const inputs::InputState& input = getSingletonComponent<inputs::InputState>(main);
  if (inputs::isTouchInput(input)) return;
  const Entity root = scene::findRootScene(scene);
  const Entity camera = scene::findCameraOfScene(scene, root);
  if (!reg.valid(root) || !reg.valid(camera)) return;
  const auto* start = reg.tryGet<DragSelectionStartMousePosition>(root);
  const auto* current = reg.tryGet<DragSelectionCurrentMousePosition>(root);
  if (start == nullptr || current == nullptr) return;
  const bool dragging = !reg.storage<DragState>().empty();
  const bool active = !reg.storage<DragSelectionActiveTag>().empty();
  if (dragging && !active) return;
  const auto& ev = inputs::newestEntry(input);
  const bool evDown = inputs::leftButton(ev) == ButtonState::Down;
  // The release of an active band gets one more full pass, so the final corners still reach the
  // selection before the band ends.
  const bool endingRelease = active && inputs::leftButton(inputs::previousEntry(input)) == ButtonState::Down && !evDown;
  // Covers a mode that forbids the band and a release before the threshold; for the latter, active
  // is false and no selection is requested.
  if (!bandAllowed(main) || !(evDown || endingRelease)) {
    endBand(scene, root, active);
    return;
  }
  // The threshold and the frame request use pointer coordinates. With a matrix that scales by 2,
  // scene points 6 apart are 12 apart here and pass the threshold of 10.
  const glm::mat4 toPointer = scene::getCameraMatrix(scene, root, camera);
  const glm::vec2 s = mapPoint(toPointer, start->value);
  const glm::vec2 c = mapPoint(toPointer, current->value);
  const bool modifier = ev.shiftIsHeld || ev.commandIsHeld;
  // The distance is straight-line and the limit counts: an offset of (6, 8) is exactly 10 and
  // turns the band on.
  if (!dragging && (s.x != c.x || s.y != c.y) && std::hypot(s.x - c.x, s.y - c.y) >= kDragSelectionThreshold) {
    reg.getOrEmplace<DragSelectionActiveTag>(root);
    reg.emplaceOrReplace<DragState>(root, DragState::Started);
    const auto& selected = reg.storage<selection::SelectedTag>();
    // A held modifier makes the request add to the selection. A page selected on its own is
    // dropped first, so the blocks in the band do not join it.
    if (modifier && selected.size() == 1 && reg.allOf<designblocks::PageTag>(selected.at(0))) {
      selection::deselectAllExcept(scene, {});
    }
  }
  if (reg.allOf<DragState, DragSelectionActiveTag>(root)) {
    // The smaller corner goes first whatever way the pointer went: (5, 40) and (20, 10) become (5,
    // 10) and (20, 40).
    const selection::SelectionFrame frame{glm::min(c, s), glm::max(c, s),
                                          {modifier ? selection::kAddAll : selection::kSelectAll, true, false, false}};
    // The corners are read before the request is made: adding entities may
    // move the root's components.
    const glm::vec2 bandStart = start->value;
    const glm::vec2 bandCurrent = current->value;
    requestFrameSelection(scene, camera, frame);
    // This also replaces the Started written above when the band turned on in this pass.
    reg.emplaceOrReplace<DragState>(root, DragState::Dragging);
    // The old pair goes before the new one is made, so bands do not pile up from pass to pass.
    destroyBandGizmos(scene);
    drawBand(scene, root, bandStart, bandCurrent, getSingletonComponent<settings::QORSettings>(main).highlightColor);
  }
  // Held: the band goes on, or is still short of turning on.
  if (evDown) return;
  // Just the ending release gets this far, after its last request. The gizmos drawn above are
  // destroyed again here.
  endBand(scene, root, reg.allOf<DragSelectionActiveTag>(root) || active);
}

}  // namespace qor::editor
