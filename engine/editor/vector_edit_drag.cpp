/*
 * Turns handle drags into changes of the edited path. For a handle being dragged, the pointer's
 * step since the last pass is converted to path units and applied to the whole selection, anchors
 * and control points alike. PreviousVectorHandlePosition on the handle carries the position from
 * pass to pass, and VectorPathIsBeingEditedTag marks the block from the start of a drag to its
 * end, where a history snapshot is marked. However many handles moved, the path is written back
 * once, at the end of the update.
 */
#include "engine/editor/vector_edit_drag.h"

#include <glm/geometric.hpp>

#include "engine/core/service_registry.h"
#include "engine/editor/interaction_queries.h"
#include "engine/editor/vector_edit_queries.h"
#include "engine/editor/vector_path_write_back.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/vector_edit_components.h"

namespace qor::editor {

namespace {

using ecs::Entity;

// Lengths up to this count as zero, both for the pointer's step and for the control offsets that
// moveControlPoint divides by.
constexpr float kMoved = 0.000001f;

// Null when the handle's index no longer fits the path; callers then skip that handle. The pointer
// goes stale once the node vector is resized.
VectorPathNode* draggedNode(VectorEditPathData& data, const VectorNodeIndex& index) {
  if (index.contour < 0 || static_cast<std::size_t>(index.contour) >= data.contours.size()) return nullptr;
  auto& nodes = data.contours[static_cast<std::size_t>(index.contour)].nodes;
  if (index.node < 0 || static_cast<std::size_t>(index.node) >= nodes.size()) return nullptr;
  return &nodes[static_cast<std::size_t>(index.node)];
}

// Moves one control point; the opposite one follows the mirror mode.
void moveControlPoint(VectorPathNode& node, bool out, glm::vec2 m) {
  glm::vec2& moved = out ? node.outControl : node.inControl;
  glm::vec2& other = out ? node.inControl : node.outControl;
  moved += m;
  // With angle and length mirrored, moving one control to (3, 4) puts the other at (-3, -4). In
  // modes other than the two handled here, the other control stays put.
  if (node.mirrorMode == VectorHandleMirrorMode::AngleAndLength) {
    other = -moved;
  } else if (node.mirrorMode == VectorHandleMirrorMode::AngleOnly) {
    const float movedLength = glm::length(moved);
    const float otherLength = glm::length(other);
    // The other control turns to face away but keeps its own length: moved to (3, 4), length 5,
    // against a length of 10 gives (-6, -8). If either is near zero there is no direction or
    // length to keep, and it is left alone.
    if (movedLength > kMoved && otherLength > kMoved) other = -moved * (otherLength / movedLength);
  }
}

void moveSelection(ecs::Registry& reg, VectorEditPathData& data, glm::vec2 m, bool pointsFirst) {
  const auto movePoints = [&] {
    for (const Entity e : reg.view<VectorControlPointHandleTag, SelectedVectorControlPointTag, VectorNodeIndex,
                                   VectorTangentSide>()) {
      if (VectorPathNode* node = draggedNode(data, reg.get<VectorNodeIndex>(e))) {
        moveControlPoint(*node, reg.get<VectorTangentSide>(e).side != 0, m);
      }
    }
  };
  const auto moveAnchors = [&] {
    for (const Entity e : reg.view<VectorAnchorHandleTag, SelectedVectorAnchorTag, VectorNodeIndex>()) {
      // Controls are stored as offsets from their anchor, so they travel with it without being
      // changed here.
      if (VectorPathNode* node = draggedNode(data, reg.get<VectorNodeIndex>(e))) node->anchor += m;
    }
  };
  if (pointsFirst) movePoints();
  moveAnchors();
  if (!pointsFirst) movePoints();
}

struct DragPass {
  core::ServiceRegistry& services;
  entities::SceneEntitiesService& scene;
  Entity block;
  VectorEditTransforms transforms;
  bool changed = false;
};

// One handle's drag; `pointsFirst` for a control-point handle.
template <typename Kind>
void dragHandles(DragPass& pass, bool pointsFirst, const char* action) {
  auto& reg = pass.scene.registry;
  for (const Entity h : reg.view<Kind, DragState, HandleDragCurrentPosition, VectorNodeIndex>()) {
    const DragState state = reg.get<DragState>(h);
    const glm::vec2 p = reg.get<HandleDragCurrentPosition>(h).value;
    const auto* last = reg.tryGet<PreviousVectorHandlePosition>(h);
    // The first pass of a drag has no earlier position, so its step is zero and it just records
    // where the drag began.
    const glm::vec2 previous = last != nullptr ? glm::vec2(last->x, last->y) : p;
    if (state == DragState::Started && !reg.allOf<VectorPathIsBeingEditedTag>(pass.block)) {
      reg.emplace<VectorPathIsBeingEditedTag>(pass.block);
    }
    const glm::vec2 d = p - previous;
    // The step moves the selected handles, not `h` as such: a dragged handle without its selection
    // tag stays where it is. The pass that ends a drag applies no step.
    if (state != DragState::Ended && glm::length(d) > kMoved) {
      const glm::vec2 m = screenToPathDelta(pass.transforms, d);
      reg.patch<VectorEditPathData>(pass.block,
                                    [&](VectorEditPathData& data) { moveSelection(reg, data, m, pointsFirst); });
      pass.changed = true;
    }
    reg.emplaceOrReplace<PreviousVectorHandlePosition>(h, PreviousVectorHandlePosition{p.x, p.y});
    if (state != DragState::Ended) continue;
    reg.remove<VectorPathIsBeingEditedTag>(pass.block);
    // Dropped so that the next drag of this handle does not start with a jump from where this one
    // ended.
    reg.remove<PreviousVectorHandlePosition>(h);
    markHistorySnapshot(pass.services, pass.block, action);
  }
}

}  // namespace

void VectorEditDragSystem::update(core::ServiceRegistry& registry) const {
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>();
  if (!getVectorEditBlock(getSingletonComponent<EditorState>(main.registry), scene)) return;
  const Entity block = findSelectedVisibleBlock(scene);
  auto& reg = scene.registry;
  if (block == ecs::nullEntity || !reg.allOf<VectorEditPathData>(block)) return;
  DragPass pass{registry, scene, block, {}};
  // Computed once before any handle moves, so both kinds of handle convert their steps with the
  // same transforms in this pass.
  computeVectorEditTransforms(pass.transforms, scene, block, reg.get<VectorEditPathData>(block));
  // In the delete sub-mode anchors are clicked, not dragged.
  if (const auto* deleting = reg.findStorage<VectorEditDeleteModeActive>(); deleting == nullptr || deleting->empty()) {
    dragHandles<VectorAnchorHandleTag>(pass, false, "action.vectorPath.moveNode");
  }
  dragHandles<VectorControlPointHandleTag>(pass, true, "action.vectorPath.moveControlPoint");
  if (pass.changed) writeBackVectorPath(registry, scene, block);
}

}  // namespace qor::editor
