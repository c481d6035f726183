/*
 * Handles drags on the midpoint handles of segments, in one of two ways: moving both end nodes, or
 * bending the curve through its two inner control points. dragVectorSegments runs once per pass
 * and hands each dragged handle to moveSegment or bendSegment by the pass's mode. Moving adds up
 * the motion between passes, while bending starts again from the offsets saved when the drag
 * began. Progress between passes is kept in components on the handle, which are removed when the
 * drag ends. Results for the caller are reported through the pass.
 */
#include "engine/editor/vector/vector_segment_drag.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/editor/vector/cubic_closest_point.h"
#include "engine/editor/vector/vector_edit_handles.h"
#include "engine/editor/vector/vector_path_operations.h"
#include "engine/entities/entities_service.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"

namespace qor::editor {

namespace {

using ecs::Entity;

constexpr std::int32_t kGrabSamples = 20;

struct SegmentDrag {
  Entity handle;
  DragState state;
  glm::vec2 p;
  VectorNodeIndex index;
};

// The segment's end node, or -1 when the handle names no segment.
std::int32_t segmentEnd(const VectorEditPathData& data, const VectorNodeIndex& index) {
  VectorPathSegment segment;
  return getVectorPathSegment(data, index.contour, index.node, segment) ? segment.endIndex : -1;
}

// Does no range check. Callers first make sure of the nodes, through segmentEnd or nodeInContour.
VectorPathNode& nodeOfContour(VectorEditPathData& data, std::int32_t contour, std::int32_t node) {
  return data.contours[static_cast<std::size_t>(contour)].nodes[static_cast<std::size_t>(node)];
}

void startSegmentDrag(VectorDragPass& pass, DragState state) {
  auto& reg = pass.scene.registry;
  if (state != DragState::Started) return;
  // The tag marks the block for the length of the drag; both kinds of drag remove it when they
  // end.
  if (!reg.allOf<VectorPathIsBeingEditedTag>(pass.block)) reg.emplace<VectorPathIsBeingEditedTag>(pass.block);
  clearVectorSelection(pass.scene);
}

void moveSegment(VectorDragPass& pass, const SegmentDrag& d) {
  auto& reg = pass.scene.registry;
  const auto* last = reg.tryGet<PreviousVectorHandlePosition>(d.handle);
  // On the first pass there is no previous position, so the motion is zero and the segment does
  // not jump.
  const glm::vec2 previous = last != nullptr ? glm::vec2(last->x, last->y) : d.p;
  startSegmentDrag(pass, d.state);
  const std::int32_t end = segmentEnd(reg.get<VectorEditPathData>(pass.block), d.index);
  const glm::vec2 motion = d.p - previous;
  // The final pass moves nothing: it closes the drag at the place the last motion reached.
  if (d.state != DragState::Ended && glm::length(motion) > kVectorNegligibleLength && end >= 0) {
    const glm::vec2 m = screenToPathDelta(pass.transforms, motion);
    reg.patch<VectorEditPathData>(pass.block, [&](VectorEditPathData& data) {
      // Both ends get the same motion, turned from screen into path units. Control points are
      // offsets from the anchors, so the segment keeps its shape while the adjoining segments
      // stretch.
      nodeOfContour(data, d.index.contour, d.index.node).anchor += m;
      nodeOfContour(data, d.index.contour, end).anchor += m;
    });
    pass.changed = true;
  }
  reg.emplaceOrReplace<HandleScreenPosition>(d.handle, HandleScreenPosition{d.p});
  // Written even when nothing moved, so that the next pass measures from here and does not count
  // the same motion twice.
  reg.emplaceOrReplace<PreviousVectorHandlePosition>(d.handle, PreviousVectorHandlePosition{d.p.x, d.p.y});
  if (d.state != DragState::Ended) return;
  reg.remove<VectorPathIsBeingEditedTag>(pass.block);
  reg.remove<PreviousVectorHandlePosition>(d.handle);
  selectVectorSegment(pass.scene, pass.block, reg.get<VectorEditPathData>(pass.block), d.index.contour, d.index.node);
  requestVectorEditHistorySnapshot(pass.services, pass.block, "action.vectorPath.moveSegment");
}

// Where on the segment the pointer grabbed it, kept off its ends.
float grabbedParameter(const VectorDragPass& pass, const VectorPathNode& a, const VectorPathNode& b, glm::vec2 p) {
  const glm::vec2 s0 = pathToScreen(pass.transforms, a.anchor);
  const glm::vec2 s3 = pathToScreen(pass.transforms, b.anchor);
  float t = 0.0f;
  if (!a.hasOutControl && !b.hasInControl) {
    const glm::vec2 d = s3 - s0;
    const float length2 = glm::dot(d, d);
    // Projects the pointer onto the straight segment. For ends at (0, 0) and (100, 0) and a
    // pointer at (30, 8), t is 0.3. A segment of almost no length keeps t at 0.
    if (length2 >= kVectorNegligibleLength) t = std::clamp(glm::dot(p - s0, d) / length2, 0.0f, 1.0f);
  } else {
    const glm::vec2 s1 = pathToScreen(pass.transforms, outControlPoint(a));
    const glm::vec2 s2 = pathToScreen(pass.transforms, inControlPoint(b));
    t = findClosestPointOnCubic(s0, s1, s2, s3, p, kGrabSamples).t;
  }
  // applyBend divides by 3t(1 - t), which goes to zero at the ends. Within these limits it is at
  // least 3 * 0.05 * 0.95 = 0.1425, so the control points move at most about 7 times as far as the
  // pointer.
  return std::clamp(t, 0.05f, 0.95f);
}

void beginBend(VectorDragPass& pass, const SegmentDrag& d) {
  auto& reg = pass.scene.registry;
  const std::int32_t end = segmentEnd(reg.get<VectorEditPathData>(pass.block), d.index);
  // Without a segment no bend state is stored, and the later passes of this drag then have nothing
  // to apply.
  if (end < 0) return;
  const std::int32_t c = d.index.contour;
  const std::int32_t n = d.index.node;
  auto& data = reg.get<VectorEditPathData>(pass.block);
  // Copies from before the patch below, because the saved state and the choice of handles depend
  // on which control points were there before the bend.
  const VectorPathNode a = nodeOfContour(data, c, n);
  const VectorPathNode b = nodeOfContour(data, c, end);
  reg.emplaceOrReplace<VectorSegmentBendDragState>(
      d.handle, VectorSegmentBendDragState{d.p, a.outControl, b.inControl, a.hasOutControl, b.hasInControl,
                                           grabbedParameter(pass, a, b, d.p), end});
  reg.patch<VectorEditPathData>(pass.block, [&](VectorEditPathData& path) {
    nodeOfContour(path, c, n).hasOutControl = true;
    nodeOfContour(path, c, end).hasInControl = true;
  });
  const auto style = getVectorControlPointHandleStyle(pass.main, pass.scene, pass.block);
  // The two inner control points are switched on above and so get handles in any case; the outer
  // ones get theirs only where they existed before.
  if (a.hasInControl) createVectorControlPointHandle(pass.scene, c, n, 0, style, false);
  createVectorControlPointHandle(pass.scene, c, n, 1, style, false);
  createVectorControlPointHandle(pass.scene, c, end, 0, style, false);
  if (b.hasOutControl) createVectorControlPointHandle(pass.scene, c, end, 1, style, false);
}

bool nodeInContour(const VectorEditPathData& data, std::int32_t contour, std::int32_t node) {
  return nodeAt(data, {contour, node}) != nullptr;
}

// The inner control points from their offsets at the start and the whole
// motion since: moving both by k moves the curve's point at t by 3t(1-t)k.
void applyBend(VectorDragPass& pass, const SegmentDrag& d, const VectorSegmentBendDragState& b) {
  auto& reg = pass.scene.registry;
  const glm::vec2 motion = d.p - b.startPosition;
  const auto& data = reg.get<VectorEditPathData>(pass.block);
  // The end index was saved when the drag began, so both nodes are checked again before they are
  // accessed unchecked.
  if (glm::length(motion) <= kVectorNegligibleLength || !nodeInContour(data, d.index.contour, d.index.node) ||
      !nodeInContour(data, d.index.contour, b.endNodeIndex)) {
    return;
  }
  const glm::vec2 D = screenToPathDelta(pass.transforms, motion);
  // At t = 0.5 the weight is 0.75, so a pointer motion of 30 moves both control points by 40, and
  // the curve's point follows by 0.75 * 40 = 30.
  const float w = 3.0f * b.t * (1.0f - b.t);
  const glm::vec2 k = w > 0.001f ? D / w : D;
  reg.patch<VectorEditPathData>(pass.block, [&](VectorEditPathData& path) {
    VectorPathNode& start = nodeOfContour(path, d.index.contour, d.index.node);
    VectorPathNode& end = nodeOfContour(path, d.index.contour, b.endNodeIndex);
    start.hasOutControl = end.hasInControl = true;
    // Set from the saved offset and not added to the current one, so repeated passes do not pile
    // up and dragging back undoes the bend of these two points.
    start.outControl = b.startOutOffset + k;
    end.inControl = b.endInOffset + k;
    // The outer control points follow by each node's mirror mode, which also reshapes the
    // neighbouring segments. Coupling leaves the flags alone, so the lines below switch the outer
    // points on for nodes that mirror.
    coupleVectorControlPoints(start, true);
    coupleVectorControlPoints(end, false);
    if (start.mirrorMode != VectorHandleMirrorMode::None) start.hasInControl = true;
    if (end.mirrorMode != VectorHandleMirrorMode::None) end.hasOutControl = true;
  });
  pass.changed = true;
  reg.emplaceOrReplace<HandleScreenPosition>(d.handle, HandleScreenPosition{d.p});
}

void bendSegment(VectorDragPass& pass, const SegmentDrag& d) {
  auto& reg = pass.scene.registry;
  startSegmentDrag(pass, d.state);
  if (d.state == DragState::Started) beginBend(pass, d);
  if (d.state != DragState::Ended) {
    // Passes a copy of the state, so that the registry changes made while bending cannot affect
    // it.
    if (const auto* b = reg.tryGet<VectorSegmentBendDragState>(d.handle)) applyBend(pass, d, VectorSegmentBendDragState(*b));
    return;
  }
  reg.remove<VectorPathIsBeingEditedTag>(pass.block);
  if (const auto* b = reg.tryGet<VectorSegmentBendDragState>(d.handle)) {
    // The selection is just noted in the pass here; dragVectorSegments applies it once the handles
    // have been destroyed.
    pass.select = SelectedVectorSegment{d.index.contour, d.index.node, b->endNodeIndex};
    reg.remove<VectorSegmentBendDragState>(d.handle);
  }
  pass.rebuildHandles = true;
  requestVectorEditHistorySnapshot(pass.services, pass.block, "action.vectorPath.bendSegment");
}

}  // namespace

void dragVectorSegments(VectorDragPass& pass) {
  auto& reg = pass.scene.registry;
  // The handles are gathered first because the drags add and remove components and create handles,
  // which must not happen while the view is being iterated.
  std::vector<Entity> handles;
  for (const Entity e : reg.view<VectorMidpointHandleTag, DragState, HandleDragCurrentPosition, VectorNodeIndex>()) {
    handles.push_back(e);
  }
  for (const Entity h : handles) {
    const SegmentDrag d{h, reg.get<DragState>(h), reg.get<HandleDragCurrentPosition>(h).value, reg.get<VectorNodeIndex>(h)};
    if (pass.modes.bend) {
      bendSegment(pass, d);
    } else {
      moveSegment(pass, d);
    }
  }
  // Done after the loop, since destroying the handles inside it could remove entities still
  // waiting in the list. A negative contour index in the pass means that no segment is to be
  // selected.
  if (pass.rebuildHandles) destroyVectorEditHandles(pass.scene);
  if (pass.select.contourIndex >= 0) reg.emplaceOrReplace<SelectedVectorSegment>(pass.block, pass.select);
}

}  // namespace qor::editor
