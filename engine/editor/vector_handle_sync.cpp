/*
 * Brings the existing vector edit handles into line with the path; it neither creates nor destroys
 * any. An update reads the selected block's path, its transforms and its colours, then writes
 * screen position, hit size, style and state colours to the anchor handles and after them to the
 * control-point handles. The latter also get a rotation and are shown or hidden by flags worked
 * out from the current selection and drags. Handles whose index no longer fits the path are
 * skipped and keep their last values.
 */
#include "engine/editor/vector_handle_sync.h"

#include <cmath>

#include "engine/core/service_registry.h"
#include "engine/editor/vector_edit_handles.h"
#include "engine/editor/vector_edit_queries.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"

namespace qor::editor {

namespace {

using ecs::Entity;

// Pi over four in radians, which is 45 degrees; syncControlPoints adds it to the angle of the
// tangent.
constexpr float kQuarterTurn = 0.78539816f;

// Null for an index outside the path, which lets callers pass over handles that outlived their
// node.
const VectorPathNode* nodeOf(const VectorEditPathData& data, const VectorNodeIndex& index) {
  if (index.contour < 0 || static_cast<std::size_t>(index.contour) >= data.contours.size()) return nullptr;
  const auto& nodes = data.contours[static_cast<std::size_t>(index.contour)].nodes;
  if (index.node < 0 || static_cast<std::size_t>(index.node) >= nodes.size()) return nullptr;
  return &nodes[static_cast<std::size_t>(index.node)];
}

// The node and its neighbours on the contour (wrapping when closed).
void markNodeWithNeighbours(std::vector<std::vector<bool>>& marks, const VectorEditPathData& data,
                            std::int32_t contour, std::int32_t node) {
  if (contour < 0 || static_cast<std::size_t>(contour) >= data.contours.size()) return;
  const auto& c = data.contours[static_cast<std::size_t>(contour)];
  const auto n = static_cast<std::int32_t>(c.nodes.size());
  if (node < 0 || node >= n) return;
  // `marks` must have the shape of `data`, one inner vector per contour with one flag per node, as
  // the range checks above are made against `data`.
  auto& bits = marks[static_cast<std::size_t>(contour)];
  bits[static_cast<std::size_t>(node)] = true;
  // Adding n keeps the remainder from going negative: on a closed contour of 4, node 0 marks (0 +
  // 3) % 4 = 3 as its predecessor. On an open contour the first node has none.
  if (node > 0 || c.closed) bits[static_cast<std::size_t>((node + n - 1) % n)] = true;
  // The same wrap forwards: node 3 of 4 marks node 0 if the contour is closed, and nothing if it
  // is open.
  if (node + 1 < n || c.closed) bits[static_cast<std::size_t>((node + 1) % n)] = true;
}

// `dragging` tells whether any handle at all is being dragged, not whether this one is.
struct HandleLook {
  types::Color fill;
  types::Color accent;
  bool dragging = false;
};

void updateStateColors(ecs::Registry& reg, Entity handle, bool selected, const HandleLook& look) {
  if (!reg.allOf<scene::HandleStyle>(handle)) return;
  // While a drag is under way, hovering does not count, so handles that the pointer passes over do
  // not light up; the dragged handle itself stays hot.
  const bool hot = reg.allOf<DragState>(handle) || (reg.allOf<HoveredHandleTag>(handle) && !look.dragging);
  reg.patch<scene::HandleStyle>(handle, [&](scene::HandleStyle& s) {
    // Hot wins over selected: a selected handle under the pointer gets the swapped colours and the
    // shadow, and returns to the selected look afterwards.
    if (hot) {
      s.fillColor = look.accent;
      s.strokeColor = s.iconColor = look.fill;
    } else if (selected) {
      s.fillColor = s.strokeColor = look.accent;
    } else {
      s.fillColor = look.fill;
      s.strokeColor = s.iconColor = look.accent;
    }
    s.dropShadow = hot;
  });
}

void syncAnchors(ecs::Registry& reg, const VectorEditPathData& data, const VectorEditTransforms& transforms,
                 const VectorAnchorHandleStyle& style, const HandleLook& look) {
  for (const Entity e : reg.view<VectorAnchorHandleTag, VectorNodeIndex>()) {
    const VectorPathNode* node = nodeOf(data, reg.get<VectorNodeIndex>(e));
    if (node == nullptr) continue;
    reg.emplaceOrReplace<HandleScreenPosition>(e, HandleScreenPosition{pathToScreen(transforms, node->anchor)});
    // The area that reacts to the pointer is set apart from the drawn size below, so the two can
    // differ.
    reg.emplaceOrReplace<HandleScreenDimensions>(e, HandleScreenDimensions{style.hitSize});
    if (reg.allOf<scene::HandleStyle>(e)) {
      reg.patch<scene::HandleStyle>(e, [&](scene::HandleStyle& s) {
        s.size = style.visualSize;
        s.strokeWidth = style.strokeWidth;
      });
    }
    updateStateColors(reg, e, reg.allOf<SelectedVectorAnchorTag>(e), look);
  }
}

void syncControlPoints(ecs::Registry& reg, const VectorEditPathData& data, const VectorEditTransforms& transforms,
                       const VectorControlPointHandleStyle& style, const HandleLook& look,
                       const std::vector<std::vector<bool>>& visible) {
  for (const Entity e : reg.view<VectorControlPointHandleTag, VectorNodeIndex, VectorTangentSide>()) {
    const auto index = reg.get<VectorNodeIndex>(e);
    const VectorPathNode* node = nodeOf(data, index);
    if (node == nullptr) continue;
    // Controls are offsets from the anchor, with side 0 for the incoming one and any other value
    // for the outgoing one. An anchor at (10, 10) with the offset (5, 0) puts the handle at (15,
    // 10) in path space.
    const glm::vec2 cp = node->anchor + (reg.get<VectorTangentSide>(e).side == 0 ? node->inControl : node->outControl);
    const glm::vec2 at = pathToScreen(transforms, cp);
    const glm::vec2 anchor = pathToScreen(transforms, node->anchor);
    reg.emplaceOrReplace<HandleScreenPosition>(e, HandleScreenPosition{at});
    reg.emplaceOrReplace<HandleScreenDimensions>(e, HandleScreenDimensions{style.hitSize});
    if (reg.allOf<scene::HandleStyle>(e)) {
      reg.patch<scene::HandleStyle>(e, [&](scene::HandleStyle& s) {
        s.size = style.visualSize;
        s.strokeWidth = style.strokeWidth;
        s.cornerRadius = style.cornerRadius;
      });
    }
    // Measured between screen points, so it follows whatever turn the transforms apply. A control
    // straight to the right of its anchor has the angle 0 and ends up at 45 degrees.
    reg.emplaceOrReplace<HandleScreenRotation>(e, HandleScreenRotation{std::atan2(at.y - anchor.y, at.x - anchor.x) +
                                                                       kQuarterTurn});
    // Needs no range check: nodeOf has accepted the index, and the flags were built from the same
    // path.
    const bool shown = visible[static_cast<std::size_t>(index.contour)][static_cast<std::size_t>(index.node)];
    // The tag is added just when it is missing, so a handle that stays hidden is not given it
    // again in the next pass.
    if (!shown && !reg.allOf<HandleInvisibleTag>(e)) reg.emplace<HandleInvisibleTag>(e);
    if (shown) reg.remove<HandleInvisibleTag>(e);
    updateStateColors(reg, e, reg.allOf<SelectedVectorControlPointTag>(e), look);
  }
}

}  // namespace

std::vector<std::vector<bool>> collectVectorNodesWithVisibleControlPoints(const VectorEditPathData& data,
                                                                          const entities::SceneEntitiesService& scene,
                                                                          Entity block) {
  std::vector<std::vector<bool>> marks;
  // One flag per node, all off, so the flags can be indexed just like the path itself.
  for (const auto& contour : data.contours) marks.emplace_back(contour.nodes.size(), false);
  // The cast is there to get a view from a const service; the loops below only read components.
  auto& reg = const_cast<ecs::Registry&>(scene.registry);
  for (const Entity e : reg.view<VectorAnchorHandleTag, SelectedVectorAnchorTag, VectorNodeIndex>()) {
    markNodeWithNeighbours(marks, data, reg.get<VectorNodeIndex>(e).contour, reg.get<VectorNodeIndex>(e).node);
  }
  for (const Entity e : reg.view<VectorControlPointHandleTag, VectorNodeIndex>()) {
    // A dragged control point counts even when it is not selected, so it cannot vanish in the
    // middle of its drag.
    if (!reg.allOf<SelectedVectorControlPointTag>(e) && !reg.allOf<DragState>(e)) continue;
    markNodeWithNeighbours(marks, data, reg.get<VectorNodeIndex>(e).contour, reg.get<VectorNodeIndex>(e).node);
  }
  if (const auto* segment = reg.tryGet<SelectedVectorSegment>(block)) {
    VectorPathSegment found;
    // A selection whose segment no longer exists marks nothing. A valid one marks its two end
    // nodes without their neighbours, unlike the handles above.
    if (getVectorPathSegment(data, segment->contourIndex, segment->startNodeIndex, found)) {
      marks[static_cast<std::size_t>(found.contourIndex)][static_cast<std::size_t>(found.startIndex)] = true;
      marks[static_cast<std::size_t>(found.contourIndex)][static_cast<std::size_t>(found.endIndex)] = true;
    }
  }
  return marks;
}

void VectorHandleSyncSystem::update(core::ServiceRegistry& registry) const {
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>();
  if (getSingletonComponent<EditorState>(main.registry).editMode != "qor/editMode/vector") return;
  const Entity block = findSelectedVisibleBlock(scene);
  auto& reg = scene.registry;
  if (block == ecs::nullEntity || !reg.allOf<VectorEditPathData>(block)) return;
  // A copy, so that writing handle components below cannot disturb the path being read.
  const VectorEditPathData data = reg.get<VectorEditPathData>(block);
  VectorEditTransforms transforms;
  computeVectorEditTransforms(transforms, scene, block, data);
  const VectorHandleColors colors = getVectorHandleColors(main, scene, block);
  const auto* drags = reg.findStorage<DragState>();
  // Taken once before the handles are synced, so they are all coloured by the same answer to
  // whether a drag is under way.
  const HandleLook look{colors.fillColor, colors.accentColor, drags != nullptr && !drags->empty()};
  syncAnchors(reg, data, transforms, getVectorAnchorHandleStyle(main, scene, block), look);
  syncControlPoints(reg, data, transforms, getVectorControlPointHandleStyle(main, scene, block), look,
                    collectVectorNodesWithVisibleControlPoints(data, scene, block));
}

}  // namespace qor::editor
