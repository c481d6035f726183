/*
 * Finds the path segment nearest the pointer in screen space and keeps its highlight and midpoint
 * handles up to date. An update first checks that a path is being edited, and drops the hover
 * while nodes are being removed, a handle is dragged or the pointer is near a handle. Otherwise it
 * computes the transforms, searches the contours and projects the pointer onto the winner.
 * HoveredVectorSegment on the block carries the result to the next pass: the same segment again
 * has its handles moved, another one has them built anew. The highlight is rebuilt in both cases.
 */
#include "engine/editor/vector/vector_segment_hover.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/service_registry.h"
#include "engine/editor/modes/interaction_queries.h"
#include "engine/editor/transform/transform_edit_context.h"
#include "engine/editor/vector/vector_edit_gizmos.h"
#include "engine/editor/vector/vector_edit_handles.h"
#include "engine/editor/vector/vector_edit_queries.h"
#include "engine/editor/vector/vector_path_operations.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/inputs/input_state.h"

namespace qor::editor {

namespace {

using ecs::Entity;

// A hover starts within 20 of a segment but holds up to 25, so a pointer wavering at the border
// does not make it flicker: at distance 22 an existing hover stays, while a new one does not
// start.
constexpr float kHoverReach = 20.0f;
constexpr float kHoveredReach = 25.0f;
constexpr float kHighlightWidth = 2.5f;
constexpr std::int32_t kCurveSamples = 20;
constexpr std::uint8_t kAddCursor = 6;

// Outside the box of the points widened by `reach` on every side.
template <std::size_t N>
bool outsideBox(const glm::vec2 (&points)[N], glm::vec2 p, float reach) {
  // A cubic lies within the hull of its four points, so the box around them encloses the curve and
  // this cheap test cannot reject a curve that is within reach.
  glm::vec2 lo = points[0];
  glm::vec2 hi = points[0];
  for (const glm::vec2& q : points) {
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  return lo.x - reach > p.x || p.x > hi.x + reach || lo.y - reach > p.y || p.y > hi.y + reach;
}

// The pointer's projection onto the screen line s0–s3, clamped to it.
VectorSegmentPoint projectOntoLine(glm::vec2 s0, glm::vec2 s3, glm::vec2 p) {
  const glm::vec2 d = s3 - s0;
  const float length2 = glm::dot(d, d);
  // A line of almost no length has no direction to project on; its start is returned before the
  // division by length2 could be one by zero.
  if (length2 < kVectorNegligibleLength) return {s0, 0.0f};
  // From (0, 0) to (10, 0), the pointer (4, 3) gives 40 / 100 = 0.4 and the point (4, 0); the
  // pointer (15, 0) gives 1.5, clamped to the end at 1.
  const float u = std::clamp(glm::dot(p - s0, d) / length2, 0.0f, 1.0f);
  return {s0 + u * d, u};
}

// In curve order: start anchor, its out control, the end's in control, end anchor. measureSegment
// takes entries 0 and 3 as the ends of a line.
struct SegmentOnScreen {
  glm::vec2 points[4];
};

SegmentOnScreen screenPointsOf(const VectorEditTransforms& t, const VectorPathNode& a, const VectorPathNode& b) {
  const glm::vec2 s0 = pathToScreen(t, a.anchor);
  const glm::vec2 s3 = pathToScreen(t, b.anchor);
  return {{s0, pathToScreen(t, outControlPoint(a)), pathToScreen(t, inControlPoint(b)), s3}};
}

// Replaces `hit` if this segment is strictly nearer. The threshold serves the box test alone, so a
// recorded distance can exceed it: for a line from (0, 0) to (100, 100) the pointer (100, 0) is
// inside the box but about 70.7 away. The caller has to compare the distance again.
void measureSegment(VectorSegmentHit& hit, const VectorEditTransforms& transforms, const VectorPathNode& a,
                    const VectorPathNode& b, glm::vec2 p, float threshold, std::int32_t contour, std::int32_t j) {
  const SegmentOnScreen s = screenPointsOf(transforms, a, b);
  // Just the two controls facing this segment decide whether it is straight; the other control of
  // either node shapes the neighbouring segment.
  if (!a.hasOutControl && !b.hasInControl) {
    const glm::vec2 ends[2] = {s.points[0], s.points[3]};
    if (outsideBox(ends, p, threshold)) return;
    const float d = glm::distance(p, projectOntoLine(s.points[0], s.points[3], p).point);
    // The earlier `closest` is carried over, since a line has none of its own; hoverSegment gets
    // the point on a line by projecting the pointer again.
    if (d < hit.distance) hit = {contour, j, d, hit.closest};
    return;
  }
  if (outsideBox(s.points, p, threshold)) return;
  const CubicClosestPoint c = findClosestPointOnCubic(s.points[0], s.points[1], s.points[2], s.points[3], p, kCurveSamples);
  if (c.distance < hit.distance) hit = {contour, j, c.distance, c};
}

// Sets the hover handles' position and parameter, announcing the change.
void placeMidpointHandle(ecs::Registry& reg, Entity e, VectorSegmentPoint at) {
  reg.emplaceOrReplace<HandleScreenPosition>(e, HandleScreenPosition{at.point});
  reg.emplaceOrReplace<VectorMidpointParameterT>(e, VectorMidpointParameterT{at.t});
}

void moveVectorMidpointHandlesToHover(entities::SceneEntitiesService& scene, VectorSegmentPoint at, bool addMode) {
  auto& reg = scene.registry;
  const auto* set = reg.findStorage<VectorMidpointHandleTag>();
  if (set == nullptr) return;
  // Iterates over a copy, so the loop does not depend on the tag storage while components are
  // being written.
  const std::vector<Entity> handles(set->begin(), set->end());
  for (const Entity e : handles) {
    // When adding nodes, the visible handle follows the pointer too; otherwise it stays at the
    // middle and just the invisible one moves.
    if (addMode || reg.allOf<HandleInvisibleTag>(e)) placeMidpointHandle(reg, e, at);
  }
}

void rebuildVectorSegmentHighlight(entities::SceneEntitiesService& scene, Entity block, const VectorEditPathData& data,
                                   const VectorEditTransforms& transforms, std::int32_t contour, std::int32_t start,
                                   const VectorHandleColors& colors) {
  // The old highlight goes before the lookup, so a segment that no longer exists leaves none
  // behind.
  destroyAllEntitiesIn(scene, scene.registry.findStorage<VectorSegmentHighlightGizmoTag>());
  VectorPathSegment segment;
  if (!getVectorPathSegment(data, contour, start, segment)) return;
  createVectorSegmentGizmo(scene, block, transforms, segment, colors.accentColor, false, kHighlightWidth);
}

// Lives for one update. `data` refers to the block's own component, so the pass must not remove or
// replace it; `transforms` is filled in after construction, before hoverSegment reads it.
struct HoverPass {
  entities::SceneEntitiesService& scene;
  const entities::MainEntitiesService& main;
  Entity block;
  const VectorEditPathData& data;
  VectorEditTransforms transforms;
  VectorSubModes modes;
};

void startHover(const HoverPass& pass, const VectorSegmentHit& hit, const VectorPathSegment& segment,
                VectorSegmentPoint at, const VectorHandleColors& colors) {
  auto& reg = pass.scene.registry;
  // The previous hover goes first, so that the new index and handles take its place instead of
  // joining it.
  clearVectorSegmentHover(pass.scene, pass.block);
  reg.emplace<HoveredVectorSegment>(pass.block, HoveredVectorSegment{hit.contourIndex, hit.startNodeIndex});
  const float ratio = rootPixelRatio(pass.scene);
  const bool add = pass.modes.add;
  createVectorMidpointHitHandle(pass.scene, hit.contourIndex, hit.startNodeIndex, at.point,
                                add ? kAddCursor : static_cast<std::uint8_t>(CursorType::Move), !add, at.t, ratio);
  // Bending grabs the curve wherever the pointer is, so that sub-mode gets the hit handle without
  // a visible one at the middle.
  if (!pass.modes.bend) {
    const VectorSegmentPoint mid = getVectorMidpointHandlePoint(segment, pass.transforms, at, add);
    createVectorMidpointHandle(pass.scene, hit.contourIndex, hit.startNodeIndex, mid.point, colors.fillColor,
                               colors.accentColor, mid.t, ratio);
  }
}

void hoverSegment(const HoverPass& pass, glm::vec2 pointer) {
  auto& reg = pass.scene.registry;
  const auto* hovered = reg.tryGet<HoveredVectorSegment>(pass.block);
  const float threshold = hovered != nullptr ? kHoveredReach : kHoverReach;
  const VectorSegmentHit hit = findVectorSegmentUnderPointer(pass.data, pass.transforms, pointer, threshold);
  VectorPathSegment segment;
  // An index of -1 means that no segment passed the box test, and the distance check drops hits
  // near a box but far from the segment. The lookup comes last because it also fills `segment` for
  // the code below.
  if (hit.contourIndex < 0 || hit.distance > threshold ||
      !getVectorPathSegment(pass.data, hit.contourIndex, hit.startNodeIndex, segment)) {
    clearVectorSegmentHover(pass.scene, pass.block);
    return;
  }
  const VectorSegmentPoint at =
      projectPointerOntoVectorSegment(segment, pass.transforms, pointer, {hit.closest.point, hit.closest.t});
  const VectorHandleColors colors = getVectorHandleColors(pass.main, pass.scene, pass.block);
  // Compared before startHover clears the old hover, as `hovered` points into the registry and
  // must not be read after that.
  if (hovered != nullptr && hovered->contourIndex == hit.contourIndex && hovered->startNodeIndex == hit.startNodeIndex) {
    moveVectorMidpointHandlesToHover(pass.scene, at, pass.modes.add);
  } else {
    startHover(pass, hit, segment, at, colors);
  }
  rebuildVectorSegmentHighlight(pass.scene, pass.block, pass.data, pass.transforms, hit.contourIndex,
                                hit.startNodeIndex, colors);
}

}  // namespace

VectorSegmentHit findVectorSegmentUnderPointer(const VectorEditPathData& data, const VectorEditTransforms& transforms,
                                               glm::vec2 pointer, float threshold) {
  VectorSegmentHit hit;
  for (std::size_t c = 0; c < data.contours.size(); ++c) {
    const auto& contour = data.contours[c];
    const std::size_t n = contour.nodes.size();
    if (n < 2) continue;
    // A closed contour has one more segment, from the last node back to the first: with 4 nodes, j
    // = 3 ends at (3 + 1) % 4 = 0. An open one stops at j = 2.
    const std::size_t segments = contour.closed ? n : n - 1;
    for (std::size_t j = 0; j < segments; ++j) {
      measureSegment(hit, transforms, contour.nodes[j], contour.nodes[(j + 1) % n], pointer, threshold,
                     static_cast<std::int32_t>(c), static_cast<std::int32_t>(j));
    }
  }
  return hit;
}

VectorSegmentPoint projectPointerOntoVectorSegment(const VectorPathSegment& segment,
                                                   const VectorEditTransforms& transforms, glm::vec2 pointer,
                                                   VectorSegmentPoint closest) {
  if (segment.isCurve) return closest;
  return projectOntoLine(pathToScreen(transforms, segment.startNode->anchor),
                         pathToScreen(transforms, segment.endNode->anchor), pointer);
}

VectorSegmentPoint getVectorMidpointHandlePoint(const VectorPathSegment& segment,
                                                const VectorEditTransforms& transforms, VectorSegmentPoint hovered,
                                                bool addMode) {
  if (addMode) return hovered;
  const VectorPathNode& a = *segment.startNode;
  const VectorPathNode& b = *segment.endNode;
  if (!segment.isCurve) return {pathToScreen(transforms, (a.anchor + b.anchor) * 0.5f), 0.5f};
  // The weights at one half are 1, 3, 3 and 1 eighths. Anchors (0, 0) and (8, 0) with controls (0,
  // 8) and (8, 8) give the middle (4, 6).
  const glm::vec2 p1 = outControlPoint(a);
  const glm::vec2 p2 = inControlPoint(b);
  // The curve at one half: each halving step averages neighbouring points.
  const glm::vec2 mid = (a.anchor + 3.0f * p1 + 3.0f * p2 + b.anchor) * 0.125f;
  return {pathToScreen(transforms, mid), 0.5f};
}

void VectorSegmentHoverSystem::update(core::ServiceRegistry& registry) const {
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>();
  const auto& state = getSingletonComponent<EditorState>(main.registry);
  if (state.editMode != kVectorEditModeId || !getVectorEditBlock(state, scene)) return;
  const Entity block = findSelectedVisibleBlock(scene);
  auto& reg = scene.registry;
  if (block == ecs::nullEntity || !reg.allOf<VectorEditPathData>(block)) return;
  const VectorEditPathData& data = reg.get<VectorEditPathData>(block);
  HoverPass pass{scene, main, block, data, {}, getVectorSubModes(scene)};
  const auto* drags = reg.findStorage<DragState>();
  const auto& input = getSingletonComponent<inputs::InputState>(main.registry);
  // The newest sample is the pointer's place; the history must hold at least one.
  const glm::vec2 pointer{input.history.back().position.x, input.history.back().position.y};
  if (pass.modes.remove || (drags != nullptr && !drags->empty()) || isPointNearVectorHandle(scene, pointer)) {
    clearVectorSegmentHover(scene, block);
    return;
  }
  computeVectorEditTransforms(pass.transforms, scene, block, data);
  hoverSegment(pass, pointer);
}

}  // namespace qor::editor
