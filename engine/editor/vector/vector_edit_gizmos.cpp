/*
 * Colours vector handles, builds the line and curve entities drawn beside them, and works out
 * which nodes show their control points. No state is kept here: selection, drag and hover are read
 * from components in the scene registry, and the gizmos carry a tag by which a later cleanup finds
 * them. Node flags are gathered in a table shaped like the path's contours, and each write to it
 * is bounds-checked, so an index that doesn't fit the path is dropped.
 */
#include "engine/editor/vector/vector_edit_gizmos.h"

#include <glm/geometric.hpp>

#include "engine/editor/transform/transform_edit_context.h"
#include "engine/editor/vector/vector_edit_handles.h"
#include "engine/editor/vector/vector_edit_queries.h"
#include "engine/entities/entities_service.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_render_components.h"

namespace qor::editor {

namespace {

using ecs::Entity;

// Handles and segments carry plain indices, which need not match the path data the table was sized
// from, so both are checked before the write. The table never grows here.
void setMarkIfNode(VectorNodeMarks& marks, std::int32_t contour, std::int32_t node) {
  if (contour < 0 || static_cast<std::size_t>(contour) >= marks.size()) return;
  auto& bits = marks[static_cast<std::size_t>(contour)];
  if (node < 0 || static_cast<std::size_t>(node) >= bits.size()) return;
  bits[static_cast<std::size_t>(node)] = true;
}

// The limit is inclusive, and the search stops at the first handle in reach, so the result doesn't
// say which one it was.
template <typename Tag>
bool anyHandleWithin(ecs::Registry& reg, glm::vec2 point, float reach) {
  for (const Entity e : reg.view<Tag, HandleScreenPosition>()) {
    if (glm::distance(reg.get<HandleScreenPosition>(e).value, point) <= reach) return true;
  }
  return false;
}

}  // namespace

// A handle without a style, such as the invisible midpoint one, is left as it is.
void updateVectorHandleStyleColors(ecs::Registry& reg, Entity handle, bool selected, bool suppressHover,
                                   const types::Color& fill, const types::Color& accent) {
  if (!reg.allOf<scene::HandleStyle>(handle)) return;
  // A drag counts as hot even while hover is suppressed; suppression cancels the hover tag alone.
  const bool hot = reg.allOf<DragState>(handle) || (reg.allOf<HoveredHandleTag>(handle) && !suppressHover);
  reg.patch<scene::HandleStyle>(handle, [&](scene::HandleStyle& s) {
    if (hot) {
      s.fillColor = accent;
      s.strokeColor = s.iconColor = fill;
    } else if (selected) {
      s.fillColor = s.strokeColor = accent;
    } else {
      s.fillColor = fill;
      s.strokeColor = s.iconColor = accent;
    }
    // Written on every pass, so the shadow goes away again once the handle is no longer hot.
    s.dropShadow = hot;
  });
}

// Both ends must already be in the block's frame, since nothing is converted here, unlike in the
// segment gizmo below.
Entity createVectorTangentLineGizmo(entities::SceneEntitiesService& scene, Entity block, glm::vec2 from, glm::vec2 to,
                                    const types::Color& color) {
  auto& reg = scene.registry;
  const Entity e = reg.create();
  reg.emplace<scene::LineGizmo>(e, scene::LineGizmo{from, to, 1.0f, color, true, true, false});
  reg.emplace<VectorEditGizmoTag>(e);
  reg.emplace<scene::GizmoParent>(e, scene::GizmoParent{block});
  return e;
}

// Converts a path segment to one cubic curve: the start node gives its outgoing control point and
// the end node its incoming one. Both node pointers are dereferenced unchecked, so the segment
// must have both.
Entity createVectorSegmentGizmo(entities::SceneEntitiesService& scene, Entity block,
                                const VectorEditTransforms& transforms, const VectorPathSegment& segment,
                                const types::Color& color, bool isEditGizmo, float width) {
  const VectorPathNode& a = *segment.startNode;
  const VectorPathNode& b = *segment.endNode;
  scene::SegmentGizmo gizmo;
  gizmo.start = pathToFrame(transforms, a.anchor);
  gizmo.control1 = pathToFrame(transforms, outControlPoint(a));
  gizmo.control2 = pathToFrame(transforms, inControlPoint(b));
  gizmo.end = pathToFrame(transforms, b.anchor);
  gizmo.width = width;
  gizmo.color = color;
  auto& reg = scene.registry;
  const Entity e = reg.create();
  reg.emplace<scene::SegmentGizmo>(e, gizmo);
  // The tag decides the lifetime: clearVectorSegmentHover destroys highlight gizmos but leaves
  // edit gizmos, while destroyVectorEditHandles takes both.
  if (isEditGizmo) {
    reg.emplace<VectorEditGizmoTag>(e);
  } else {
    reg.emplace<VectorSegmentHighlightGizmoTag>(e);
  }
  reg.emplace<scene::GizmoParent>(e, scene::GizmoParent{block});
  return e;
}

void markVectorNodeWithNeighbours(VectorNodeMarks& marks, const std::vector<VectorPathContour>& contours,
                                  std::int32_t contour, std::int32_t node) {
  if (contour < 0 || static_cast<std::size_t>(contour) >= contours.size()) return;
  if (static_cast<std::size_t>(contour) >= marks.size()) return;
  const auto& c = contours[static_cast<std::size_t>(contour)];
  const auto k = static_cast<std::int32_t>(c.nodes.size());
  if (node < 0 || node >= k) return;
  setMarkIfNode(marks, contour, node);
  // Adding k before the modulo keeps the result from going negative. In a closed contour of 4
  // nodes, node 0 gives (0 + 4 - 1) % 4 = 3 and (0 + 1) % 4 = 1; in an open one it marks just
  // itself and node 1.
  if (node > 0 || c.closed) setMarkIfNode(marks, contour, (node + k - 1) % k);
  if (c.closed || node < k - 1) setMarkIfNode(marks, contour, (node + 1) % k);
}

VectorNodeMarks collectVectorNodesWithVisibleControlPoints(const VectorEditPathData& data,
                                                           const entities::SceneEntitiesService& scene, Entity block,
                                                           bool bendModeActive) {
  VectorNodeMarks marks;
  // One row per contour and one false flag per node, so the table can be indexed with the same
  // numbers as the path.
  for (const auto& contour : data.contours) marks.emplace_back(contour.nodes.size(), false);
  auto& reg = const_cast<ecs::Registry&>(scene.registry);
  const auto markAround = [&](Entity e) {
    const auto& index = reg.get<VectorNodeIndex>(e);
    markVectorNodeWithNeighbours(marks, data.contours, index.contour, index.node);
  };
  if (bendModeActive) {
    for (const Entity e : reg.view<VectorAnchorHandleTag, VectorBendDragStartPosition, VectorNodeIndex>()) markAround(e);
    // The handle's own index names the start of the bent segment and the drag state names its end.
    // Both lie on the same contour, and their neighbours are not marked.
    for (const Entity e : reg.view<VectorMidpointHandleTag, VectorSegmentBendDragState, VectorNodeIndex>()) {
      const auto& index = reg.get<VectorNodeIndex>(e);
      setMarkIfNode(marks, index.contour, index.node);
      setMarkIfNode(marks, index.contour, reg.get<VectorSegmentBendDragState>(e).endNodeIndex);
    }
  }
  for (const Entity e : reg.view<VectorAnchorHandleTag, SelectedVectorAnchorTag, VectorNodeIndex>()) markAround(e);
  for (const Entity e : reg.view<VectorControlPointHandleTag, VectorNodeIndex>()) {
    if (reg.allOf<SelectedVectorControlPointTag>(e) || reg.allOf<DragState>(e)) markAround(e);
  }
  if (const auto* segment = reg.tryGet<SelectedVectorSegment>(block)) {
    setMarkIfNode(marks, segment->contourIndex, segment->startNodeIndex);
    setMarkIfNode(marks, segment->contourIndex, segment->endNodeIndex);
  }
  return marks;
}

// Also works without a usable block: the handles and the highlight are still destroyed, and just
// the last step is skipped.
void clearVectorSegmentHover(entities::SceneEntitiesService& scene, Entity block) {
  auto& reg = scene.registry;
  std::vector<Entity> idle;
  // The handles are gathered first because destroying them changes the storage the view walks. A
  // dragged one is spared so that its drag keeps its entity.
  for (const Entity e : reg.view<VectorMidpointHandleTag>(ecs::exclude<DragState>)) idle.push_back(e);
  for (const Entity e : idle) scene.destroyEntity(e);
  destroyAllEntitiesIn(scene, reg.findStorage<VectorSegmentHighlightGizmoTag>());
  if (block != ecs::nullEntity && reg.valid(block)) reg.remove<HoveredVectorSegment>(block);
}

// The radii are half the hit sizes of 14 and 10 that the handle styles use. At a pixel ratio of 2
// they become 14 and 10.
bool isPointNearVectorHandle(const entities::SceneEntitiesService& scene, glm::vec2 point) {
  const float r = rootPixelRatio(scene);
  auto& reg = const_cast<ecs::Registry&>(scene.registry);
  return anyHandleWithin<VectorAnchorHandleTag>(reg, point, 7.0f * r) ||
         anyHandleWithin<VectorControlPointHandleTag>(reg, point, 5.0f * r);
}

}  // namespace qor::editor
