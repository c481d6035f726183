#include "engine/editor/vector/vector_edit_drag.h"

#include <glm/geometric.hpp>

#include "engine/core/service_registry.h"
#include "engine/editor/modes/interaction_queries.h"
#include "engine/editor/vector/vector_edit_handles.h"
#include "engine/editor/vector/vector_path_operations.h"
#include "engine/editor/vector/vector_path_write_back.h"
#include "engine/editor/vector/vector_segment_drag.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/snapping/snapping_components.h"

namespace qor::editor {

namespace {

using ecs::Entity;

VectorPathNode* draggedNode(VectorEditPathData& data, const VectorNodeIndex& index) {
  return nodeAt(data, {index.contour, index.node});
}

void moveSelection(ecs::Registry& reg, VectorEditPathData& data, glm::vec2 m, bool pointsFirst) {
  const auto movePoints = [&] {
    for (const Entity e : reg.view<VectorControlPointHandleTag, SelectedVectorControlPointTag, VectorNodeIndex,
                                   VectorTangentSide>()) {
      if (VectorPathNode* node = draggedNode(data, reg.get<VectorNodeIndex>(e))) {
        const bool out = reg.get<VectorTangentSide>(e).side != 0;
        (out ? node->outControl : node->inControl) += m;
        coupleVectorControlPoints(*node, out);
      }
    }
  };
  const auto moveAnchors = [&] {
    for (const Entity e : reg.view<VectorAnchorHandleTag, SelectedVectorAnchorTag, VectorNodeIndex>()) {
      if (VectorPathNode* node = draggedNode(data, reg.get<VectorNodeIndex>(e))) node->anchor += m;
    }
  };
  if (pointsFirst) movePoints();
  moveAnchors();
  if (!pointsFirst) movePoints();
}

// The handle stops snapping and its guides go.
void finishHandleSnapping(ecs::Registry& reg, Entity h) {
  if (reg.allOf<snapping::PositionSnappingTag>(h)) {
    reg.remove<snapping::PositionSnappingTag>(h);
    if (!reg.allOf<snapping::FinishSnappingTag>(h)) reg.emplace<snapping::FinishSnappingTag>(h);
  }
  reg.remove<HandleScreenOffsetFromElement>(h);
}

struct HandleDrag {
  Entity handle;
  DragState state;
  glm::vec2 p;
  glm::vec2 previous;
};

HandleDrag readDrag(ecs::Registry& reg, Entity h) {
  const glm::vec2 p = reg.get<HandleDragCurrentPosition>(h).value;
  const auto* last = reg.tryGet<PreviousVectorHandlePosition>(h);
  return {h, reg.get<DragState>(h), p, last != nullptr ? glm::vec2(last->x, last->y) : p};
}

void beginEditing(ecs::Registry& reg, Entity block, DragState state) {
  if (state == DragState::Started && !reg.allOf<VectorPathIsBeingEditedTag>(block)) {
    reg.emplace<VectorPathIsBeingEditedTag>(block);
  }
}

// Moves the selection by the drag's motion since the previous pass.
void moveBy(VectorDragPass& pass, const HandleDrag& d, bool pointsFirst) {
  const glm::vec2 motion = d.p - d.previous;
  if (d.state == DragState::Ended || glm::length(motion) <= kVectorNegligibleLength) return;
  auto& reg = pass.scene.registry;
  const glm::vec2 m = screenToPathDelta(pass.transforms, motion);
  reg.patch<VectorEditPathData>(pass.block, [&](VectorEditPathData& data) { moveSelection(reg, data, m, pointsFirst); });
  pass.changed = true;
}

bool nodeHasNoControl(const VectorPathNode& node) {
  const bool in = node.hasInControl && glm::length(node.inControl) > kVectorNegligibleLength;
  const bool out = node.hasOutControl && glm::length(node.outControl) > kVectorNegligibleLength;
  return !in && !out;
}

// Gives the node two mirrored control points, the out one under the pointer.
void bendNode(VectorDragPass& pass, const HandleDrag& d, const VectorNodeIndex& index) {
  auto& reg = pass.scene.registry;
  finishHandleSnapping(reg, d.handle);
  if (d.state == DragState::Started) {
    reg.emplaceOrReplace<VectorBendDragStartPosition>(d.handle, VectorBendDragStartPosition{d.p.x, d.p.y});
  }
  const auto* start = reg.tryGet<VectorBendDragStartPosition>(d.handle);
  if (d.state == DragState::Ended || start == nullptr) return;
  const glm::vec2 motion = d.p - glm::vec2(start->x, start->y);
  VectorPathNode* node = draggedNode(reg.get<VectorEditPathData>(pass.block), index);
  if (glm::length(motion) <= kVectorNegligibleLength || node == nullptr) return;
  const glm::vec2 v = screenToPathDelta(pass.transforms, motion);
  if (!node->hasInControl || !node->hasOutControl) {
    const auto style = getVectorControlPointHandleStyle(pass.main, pass.scene, pass.block);
    if (!node->hasInControl) createVectorControlPointHandle(pass.scene, index.contour, index.node, 0, style, false);
    if (!node->hasOutControl) createVectorControlPointHandle(pass.scene, index.contour, index.node, 1, style, false);
  }
  reg.patch<VectorEditPathData>(pass.block, [&](VectorEditPathData& data) {
    VectorPathNode& n = *draggedNode(data, index);
    n.hasInControl = n.hasOutControl = true;
    n.inControl = -v;
    n.outControl = v;
    n.mirrorMode = VectorHandleMirrorMode::AngleAndLength;
  });
  pass.changed = true;
}

void moveNode(VectorDragPass& pass, const HandleDrag& d) {
  auto& reg = pass.scene.registry;
  if (d.state != DragState::Ended && !reg.allOf<snapping::PositionSnappingTag>(d.handle)) {
    reg.emplace<snapping::PositionSnappingTag>(d.handle);
  }
  if (d.state == DragState::Started) {
    if (const auto* at = reg.tryGet<HandleScreenPosition>(d.handle)) {
      reg.emplaceOrReplace<HandleScreenOffsetFromElement>(d.handle, HandleScreenOffsetFromElement{d.p - at->value});
    }
  }
  moveBy(pass, d, false);
}

void dragAnchor(VectorDragPass& pass, Entity h) {
  auto& reg = pass.scene.registry;
  const HandleDrag d = readDrag(reg, h);
  beginEditing(reg, pass.block, d.state);
  const VectorNodeIndex index = reg.get<VectorNodeIndex>(h);
  const VectorPathNode* node = draggedNode(reg.get<VectorEditPathData>(pass.block), index);
  const bool noControl = !pass.modes.bend || node == nullptr || nodeHasNoControl(*node);
  const bool hasStart = reg.allOf<VectorBendDragStartPosition>(h);
  if (hasStart || (pass.modes.bend && noControl)) {
    bendNode(pass, d, index);
  } else {
    moveNode(pass, d);
  }
  reg.emplaceOrReplace<PreviousVectorHandlePosition>(h, PreviousVectorHandlePosition{d.p.x, d.p.y});
  if (d.state != DragState::Ended) return;
  reg.remove<VectorPathIsBeingEditedTag>(pass.block);
  reg.remove<PreviousVectorHandlePosition>(h);
  finishHandleSnapping(reg, h);
  const bool bent = pass.modes.bend && reg.allOf<VectorBendDragStartPosition>(h);
  if (pass.modes.bend && !reg.allOf<SelectedVectorAnchorTag>(h)) reg.emplace<SelectedVectorAnchorTag>(h);
  reg.remove<VectorBendDragStartPosition>(h);
  requestVectorEditHistorySnapshot(pass.services, pass.block,
                                   bent ? "action.vectorPath.bendNode" : "action.vectorPath.moveNode");
}

void dragControlPoint(VectorDragPass& pass, Entity h) {
  auto& reg = pass.scene.registry;
  const HandleDrag d = readDrag(reg, h);
  beginEditing(reg, pass.block, d.state);
  moveBy(pass, d, true);
  reg.emplaceOrReplace<PreviousVectorHandlePosition>(h, PreviousVectorHandlePosition{d.p.x, d.p.y});
  if (d.state != DragState::Ended) return;
  reg.remove<VectorPathIsBeingEditedTag>(pass.block);
  reg.remove<PreviousVectorHandlePosition>(h);
  requestVectorEditHistorySnapshot(pass.services, pass.block, "action.vectorPath.moveControlPoint");
}

template <typename... Components>
std::vector<Entity> draggedHandles(ecs::Registry& reg) {
  std::vector<Entity> out;
  for (const Entity e : reg.view<Components..., DragState, HandleDragCurrentPosition, VectorNodeIndex>()) {
    out.push_back(e);
  }
  return out;
}

}  // namespace

void VectorEditDragSystem::update(core::ServiceRegistry& registry) const {
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>();
  if (!getVectorEditBlock(getSingletonComponent<EditorState>(main.registry), scene)) return;
  const Entity block = findSelectedVisibleBlock(scene);
  auto& reg = scene.registry;
  if (block == ecs::nullEntity || !reg.allOf<VectorEditPathData>(block)) return;
  VectorDragPass pass{registry, scene, main, block, {}, getVectorSubModes(scene)};
  computeVectorEditTransforms(pass.transforms, scene, block, reg.get<VectorEditPathData>(block));
  for (const Entity h : draggedHandles<VectorAnchorHandleTag>(reg)) {
    // In the delete sub-mode anchors are clicked, not dragged.
    if (pass.modes.remove) {
      finishHandleSnapping(reg, h);
    } else {
      dragAnchor(pass, h);
    }
  }
  for (const Entity h : draggedHandles<VectorControlPointHandleTag, VectorTangentSide>(reg)) dragControlPoint(pass, h);
  dragVectorSegments(pass);
  if (pass.changed) writeBackVectorPath(registry, scene, block);
}

}  // namespace qor::editor
