/*
 * Turns the click and drag marks on handle entities into a response: selection tags change at once
 * in the scene registry, while edits to the path go into the command queue and leave the data
 * untouched here. The sub-modes are read once per update into a SelectionStep that the click steps
 * share. The midpoint and control-point steps report whether they took the event, and true ends
 * the update.
 */
#include "engine/editor/vector/vector_node_selection.h"

#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/editor/vector/vector_edit_commands.h"
#include "engine/editor/vector/vector_edit_handles.h"
#include "engine/editor/vector/vector_edit_queries.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/vector_edit_components.h"
#include "engine/model/inputs/input_state.h"

namespace qor::editor {

namespace {

using ecs::Entity;

struct SelectionStep {
  core::ServiceRegistry& services;
  entities::MainEntitiesService& main;
  entities::SceneEntitiesService& scene;
  VectorSubModes modes;

  template <typename C>
  void queue(const C& command) const {
    queueVectorEditCommand(services.get<commands::CommandQueue>(), command, main, false);
  }
};

// The clicked handle of the kind, else the first one whose drag just began.
template <typename Kind>
Entity clickedOrPressed(ecs::Registry& reg, bool& clicked) {
  // Clicks are searched before drags, and `clicked` tells the caller which it got, since
  // destructive actions below require a real click.
  for (const Entity e : reg.view<Kind, ClickedHandleTag>()) {
    clicked = true;
    return e;
  }
  clicked = false;
  for (const Entity e : reg.view<Kind, DragState>()) {
    // Only the start of a drag counts as a press; otherwise each later update of the same drag
    // would select again.
    if (reg.get<DragState>(e) == DragState::Started) return e;
  }
  return ecs::nullEntity;
}

template <typename Tag>
void toggleTag(ecs::Registry& reg, Entity e) {
  if (reg.allOf<Tag>(e)) {
    reg.remove<Tag>(e);
  } else {
    reg.emplace<Tag>(e);
  }
}

// True when a midpoint handle took the click.
bool midpointClick(const SelectionStep& s) {
  // In bend mode the midpoints take nothing, and false lets the control-point and anchor steps
  // run.
  if (s.modes.bend) return false;
  auto& reg = s.scene.registry;
  for (const Entity e : reg.view<VectorMidpointHandleTag, ClickedHandleTag, VectorNodeIndex>()) {
    const auto n = reg.get<VectorNodeIndex>(e);
    const auto* t = reg.tryGet<VectorMidpointParameterT>(e);
    if (s.modes.add) {
      // The split falls at the handle's own parameter if it carries one, else halfway along the
      // segment.
      s.queue(SplitVectorSegment{n.contour, n.node, t != nullptr ? t->t : 0.5f});
    } else if (reg.allOf<HandleInvisibleTag>(e)) {
      const Entity block = findVectorEditPathBlock(s.scene);
      // The click counts as taken even without a block, so it does not fall through to another
      // handle.
      if (block == ecs::nullEntity) return true;
      clearSelectedVectorAnchors(s.scene);
      clearSelectedVectorControlPoints(s.scene);
      // Works on a copy, so the lookup does not depend on a reference into the registry while a
      // component is added to the same block.
      const VectorEditPathData data = reg.get<VectorEditPathData>(block);
      selectVectorSegment(s.scene, block, data, n.contour, n.node);
    } else {
      s.queue(SplitVectorSegment{n.contour, n.node, 0.5f});
    }
    return true;
  }
  return false;
}

bool controlPointClick(const SelectionStep& s, bool modifier) {
  auto& reg = s.scene.registry;
  bool clicked = false;
  const Entity e = clickedOrPressed<VectorControlPointHandleTag>(reg, clicked);
  if (e == ecs::nullEntity) return false;
  // A drag that merely starts on the handle is not a deletion; it goes on to the selection below.
  if (s.modes.remove && clicked && reg.allOf<VectorNodeIndex, VectorTangentSide>(e)) {
    const auto n = reg.get<VectorNodeIndex>(e);
    s.queue(ResetVectorControlPoint{n.contour, n.node, reg.get<VectorTangentSide>(e).side});
    return true;
  }
  reg.clear<SelectedVectorSegment>();
  if (modifier) {
    toggleTag<SelectedVectorControlPointTag>(reg, e);
    return true;
  }
  // Pressing a handle that is already selected keeps the whole selection, so a drag can start from
  // several selected handles. A completed click goes on and reduces the selection to this one.
  if (!clicked && reg.allOf<SelectedVectorControlPointTag>(e)) return true;
  clearSelectedVectorAnchors(s.scene);
  clearSelectedVectorControlPoints(s.scene);
  selectVectorControlPointHandle(s.scene, e);
  return true;
}

void anchorClick(const SelectionStep& s, bool modifier) {
  auto& reg = s.scene.registry;
  bool clicked = false;
  const Entity e = clickedOrPressed<VectorAnchorHandleTag>(reg, clicked);
  if (e == ecs::nullEntity) return;
  if (s.modes.remove && clicked && reg.allOf<VectorNodeIndex>(e)) {
    const auto n = reg.get<VectorNodeIndex>(e);
    s.queue(DeleteVectorNode{n.contour, n.node});
    return;
  }
  reg.clear<SelectedVectorSegment>();
  if (modifier) {
    toggleTag<SelectedVectorAnchorTag>(reg, e);
  } else if (clicked || !reg.allOf<SelectedVectorAnchorTag>(e)) {
    clearSelectedVectorAnchors(s.scene);
    clearSelectedVectorControlPoints(s.scene);
    // The clearing above also covers this anchor if it was selected, because emplace expects the
    // tag to be absent.
    reg.emplace<SelectedVectorAnchorTag>(e);
  } else {
    return;
  }
  // Reached after a plain or a modified selection alike, so in bend mode a click both selects the
  // anchor and toggles it; the start of a drag does not toggle.
  if (s.modes.bend && clicked && reg.allOf<VectorNodeIndex>(e)) {
    const auto n = reg.get<VectorNodeIndex>(e);
    s.queue(ToggleVectorNodeSmooth{n.contour, n.node});
  }
}

}  // namespace

void VectorNodeSelectionSystem::update(core::ServiceRegistry& registry) const {
  auto& main = registry.get<entities::MainEntitiesService>();
  if (getSingletonComponent<EditorState>(main.registry).editMode != kVectorEditModeId) return;
  auto& scene = registry.get<entities::SceneEntitiesService>();
  const SelectionStep step{registry, main, scene, getVectorSubModes(scene)};
  if (midpointClick(step)) return;
  const auto& input = getSingletonComponent<inputs::InputState>(main.registry);
  // Shift and command act alike, read from the newest history entry; an empty history means no
  // modifier.
  const bool modifier =
      !input.history.empty() && (input.history.back().shiftIsHeld || input.history.back().commandIsHeld);
  if (controlPointClick(step, modifier)) return;
  anchorClick(step, modifier);
}

}  // namespace qor::editor
