/*
 * Derives what is shown for the path under edit from its VectorEditPathData on each update. Gizmos
 * are destroyed and drawn anew, whereas handle entities persist and have their components
 * overwritten. The update gathers block, data, transforms, colours and the drag flag in one
 * SyncPass, which the helper steps read. A handle finds its node through the VectorNodeIndex it
 * carries, so the data leads and the handles follow.
 */
#include "engine/editor/vector/vector_handle_sync.h"

#include <cmath>

#include "engine/core/service_registry.h"
#include "engine/ecs/tag_switch.h"
#include "engine/editor/vector/vector_edit_gizmos.h"
#include "engine/editor/vector/vector_edit_handles.h"
#include "engine/editor/vector/vector_edit_queries.h"
#include "engine/editor/vector/vector_path_operations.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"

namespace qor::editor {

namespace {

using ecs::Entity;

// This is pi/4, or 45 degrees, in radians; syncControlPoints adds it to the angle of the tangent.
constexpr float kQuarterTurn = 0.78539816f;
constexpr float kOutlineWidth = 1.0f;
constexpr float kSelectedSegmentWidth = 2.5f;

// Null means that the handle's index no longer matches a node; callers skip such a handle and
// leave its components as they were.
const VectorPathNode* syncedNode(const VectorEditPathData& data, const VectorNodeIndex& index) {
  return nodeAt(data, {index.contour, index.node});
}

// What one pass draws with.
struct SyncPass {
  entities::SceneEntitiesService& scene;
  Entity block;
  // This refers to the component in the registry, so no step of the pass may remove or replace the
  // block's path data.
  const VectorEditPathData& data;
  VectorEditTransforms transforms;
  VectorHandleColors colors;
  bool dragging = false;
};

// Overwrites position and hit size on each anchor handle, adding the components where they are not
// there yet. Selection is read from the handle's own tag, not from the path data.
void syncAnchors(const SyncPass& pass, const VectorAnchorHandleStyle& style) {
  auto& reg = pass.scene.registry;
  for (const Entity e : reg.view<VectorAnchorHandleTag, VectorNodeIndex>()) {
    const VectorPathNode* node = syncedNode(pass.data, reg.get<VectorNodeIndex>(e));
    if (node == nullptr) continue;
    reg.emplaceOrReplace<HandleScreenPosition>(e, HandleScreenPosition{pathToScreen(pass.transforms, node->anchor)});
    reg.emplaceOrReplace<HandleScreenDimensions>(e, HandleScreenDimensions{style.hitSize});
    // patch changes a component that must already exist, so a handle without a HandleStyle gets
    // only its position, hit size and the colour call below.
    if (reg.allOf<scene::HandleStyle>(e)) {
      reg.patch<scene::HandleStyle>(e, [&](scene::HandleStyle& s) {
        s.size = style.visualSize;
        s.strokeWidth = style.strokeWidth;
      });
    }
    updateVectorHandleStyleColors(reg, e, reg.allOf<SelectedVectorAnchorTag>(e), pass.dragging,
                                  pass.colors.fillColor, pass.colors.accentColor);
  }
}

// Places each control-point handle, turns it, sets its visibility from `shown` and draws its
// tangent line if visible. Hidden handles are still positioned, so they are in place as soon as
// they are shown.
void syncControlPoints(const SyncPass& pass, const VectorControlPointHandleStyle& style, const VectorNodeMarks& shown) {
  auto& reg = pass.scene.registry;
  for (const Entity e : reg.view<VectorControlPointHandleTag, VectorNodeIndex, VectorTangentSide>()) {
    const auto index = reg.get<VectorNodeIndex>(e);
    const VectorPathNode* node = syncedNode(pass.data, index);
    if (node == nullptr) continue;
    // Side 0 is the incoming control and any other value the outgoing one. The offset is read
    // without looking at the has-flags; a zero offset puts the handle on its anchor.
    const glm::vec2 cp = node->anchor + (reg.get<VectorTangentSide>(e).side == 0 ? node->inControl : node->outControl);
    const glm::vec2 at = pathToScreen(pass.transforms, cp);
    // The anchor is projected too because the angle has to be measured on screen: a rotated block
    // or unequal x and y scales would make the angle in path space differ.
    const glm::vec2 anchor = pathToScreen(pass.transforms, node->anchor);
    reg.emplaceOrReplace<HandleScreenPosition>(e, HandleScreenPosition{at});
    reg.emplaceOrReplace<HandleScreenDimensions>(e, HandleScreenDimensions{style.hitSize});
    if (reg.allOf<scene::HandleStyle>(e)) {
      reg.patch<scene::HandleStyle>(e, [&](scene::HandleStyle& s) {
        s.size = style.visualSize;
        s.strokeWidth = style.strokeWidth;
        s.cornerRadius = style.cornerRadius;
      });
    }
    // A handle 10 to the right of its anchor gives atan2(0, 10) = 0 and so a rotation of 0.785;
    // one 10 further along y gives 1.571 + 0.785 = 2.356. A handle exactly on its anchor gets
    // 0.785 as well, since atan2(0, 0) is 0.
    reg.emplaceOrReplace<HandleScreenRotation>(
        e, HandleScreenRotation{std::atan2(at.y - anchor.y, at.x - anchor.x) + kQuarterTurn});
    // The indices are used unchecked because the node lookup above succeeded for the same pair and
    // `shown` was collected from the same data.
    const bool visible = shown[static_cast<std::size_t>(index.contour)][static_cast<std::size_t>(index.node)];
    ecs::setTag<HandleInvisibleTag>(reg, e, !visible);
    updateVectorHandleStyleColors(reg, e, reg.allOf<SelectedVectorControlPointTag>(e), pass.dragging,
                                  pass.colors.fillColor, pass.colors.accentColor);
    if (visible) {
      // The gizmo takes its ends in the block's frame, not in screen coordinates as the handle
      // positions do.
      createVectorTangentLineGizmo(pass.scene, pass.block, pathToFrame(pass.transforms, node->anchor),
                                   pathToFrame(pass.transforms, cp), pass.colors.accentColor);
    }
  }
}

// Restyles midpoint handles without moving them. Hovering swaps the fill and accent colours and
// adds the shadow; during a drag the hover is ignored, so handles passed on the way do not light
// up.
void updateMidpointHandleStyles(const SyncPass& pass) {
  auto& reg = pass.scene.registry;
  for (const Entity e : reg.view<VectorMidpointHandleTag, scene::HandleStyle>()) {
    const bool hot = reg.allOf<HoveredHandleTag>(e) && !pass.dragging;
    const auto& c = pass.colors;
    reg.patch<scene::HandleStyle>(e, [&](scene::HandleStyle& s) {
      s.fillColor = hot ? c.accentColor : c.fillColor;
      s.strokeColor = s.iconColor = hot ? c.fillColor : c.accentColor;
      s.dropShadow = hot;
    });
  }
}

// One thin gizmo per segment of every contour.
void drawOutline(const SyncPass& pass) {
  for (std::size_t c = 0; c < pass.data.contours.size(); ++c) {
    const auto n = static_cast<std::int32_t>(pass.data.contours[c].nodes.size());
    for (std::int32_t i = 0; i < n; ++i) {
      VectorPathSegment segment;
      // The last node of an open contour starts no segment and is skipped here: 4 nodes give 3
      // gizmos when open and 4 when closed.
      if (!getVectorPathSegment(pass.data, static_cast<std::int32_t>(c), i, segment)) continue;
      createVectorSegmentGizmo(pass.scene, pass.block, pass.transforms, segment, pass.colors.accentColor, true,
                               kOutlineWidth);
    }
  }
}

void drawSelectedSegment(const SyncPass& pass) {
  const auto* selected = pass.scene.registry.tryGet<SelectedVectorSegment>(pass.block);
  if (selected == nullptr) return;
  VectorPathSegment segment;
  if (!getVectorPathSegment(pass.data, selected->contourIndex, selected->startNodeIndex, segment)) return;
  // Guards against a selection that outlived a path change. If 3 to 0 was stored for a closed
  // contour of 4 nodes and a fifth is appended, segment 3 now ends at 4 and is not drawn. The
  // component itself stays.
  if (segment.endIndex != selected->endNodeIndex) return;
  createVectorSegmentGizmo(pass.scene, pass.block, pass.transforms, segment, pass.colors.accentColor, true,
                           kSelectedSegmentWidth);
}

}  // namespace

void VectorHandleSyncSystem::update(core::ServiceRegistry& registry) const {
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>();
  auto& reg = scene.registry;
  // This runs before the mode check so that the gizmos of the last pass also disappear once the
  // mode is left or the block is deselected.
  destroyAllEntitiesIn(scene, reg.findStorage<VectorEditGizmoTag>());
  if (getSingletonComponent<EditorState>(main.registry).editMode != kVectorEditModeId) return;
  const Entity block = findSelectedVisibleBlock(scene);
  if (block == ecs::nullEntity || !reg.allOf<VectorEditPathData>(block)) return;
  const VectorEditPathData& data = reg.get<VectorEditPathData>(block);
  // The empty braces leave the transforms at identity; the next call must fill them before
  // anything is drawn or placed.
  SyncPass pass{scene, block, data, {}, getVectorHandleColors(main, scene, block)};
  computeVectorEditTransforms(pass.transforms, scene, block, data);
  const auto* drags = reg.findStorage<DragState>();
  // A DragState on any entity in the scene counts, whichever handle it belongs to, so the whole
  // pass is coloured as dragging.
  pass.dragging = drags != nullptr && !drags->empty();
  drawOutline(pass);
  const VectorNodeMarks shown = collectVectorNodesWithVisibleControlPoints(data, scene, block, getVectorSubModes(scene).bend);
  syncAnchors(pass, getVectorAnchorHandleStyle(pass.colors, scene));
  syncControlPoints(pass, getVectorControlPointHandleStyle(pass.colors, scene), shown);
  updateMidpointHandleStyles(pass);
  drawSelectedSegment(pass);
}

}  // namespace qor::editor
