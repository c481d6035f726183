/*
 * Builds, styles, selects and destroys the handle entities of the path being edited. Each update
 * prepares the selected block and then builds the handles if no anchor handle exists, so
 * destroying the set is how other code asks for a rebuild. Handles refer to the path by contour
 * and node index, which is why they must be remade when its structure changes. A selection that
 * has to outlive a rebuild waits on the block as a pending component and is applied once the new
 * handles exist.
 */
#include "engine/editor/vector/vector_edit_handles.h"

#include <vector>

#include "engine/core/service_registry.h"
#include "engine/editor/modes/interaction_queries.h"
#include "engine/editor/transform/transform_edit_context.h"
#include "engine/editor/vector/vector_edit_queries.h"
#include "engine/editor/vector/vector_path_write_back.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/editor/vector_edit_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::editor {

namespace {

using ecs::Entity;

// The storage may be null if the tag has none; destroyAllEntitiesIn accepts that.
template <typename Tag>
void destroyAllVectorEntitiesWith(entities::SceneEntitiesService& scene) {
  destroyAllEntitiesIn(scene, scene.registry.findStorage<Tag>());
}

// The parts both midpoint handles share, in the order their components are
// announced.
Entity createMidpointEntity(ecs::Registry& reg, std::int32_t contour, std::int32_t node, glm::vec2 at, float t,
                            float pixelRatio) {
  const Entity e = reg.create();
  reg.emplace<HandleTag>(e);
  reg.emplace<VectorMidpointHandleTag>(e);
  reg.emplace<VectorNodeIndex>(e, VectorNodeIndex{contour, node});
  reg.emplace<HandleScreenDimensions>(e, HandleScreenDimensions{glm::vec2(14.0f * pixelRatio)});
  reg.emplace<HandleScreenPosition>(e, HandleScreenPosition{at});
  reg.emplace<VectorMidpointParameterT>(e, VectorMidpointParameterT{t});
  return e;
}

// The base of anchor and control point handles, both of which can be dragged. Midpoint handles
// don't come through here, because dragging is optional for them.
Entity createVectorHandleEntity(ecs::Registry& reg) {
  const Entity e = reg.create();
  reg.emplace<HandleTag>(e);
  reg.emplace<DragHandleTag>(e);
  return e;
}

// Expects the block to have path data and no handles yet; update checks both before calling.
void buildVectorHandles(entities::SceneEntitiesService& scene, const entities::MainEntitiesService& main, Entity block) {
  const auto anchorStyle = getVectorAnchorHandleStyle(main, scene, block);
  const auto pointStyle = getVectorControlPointHandleStyle(main, scene, block);
  // Taken as a copy, so the loops don't hold a reference into the registry while entities and
  // components are being added to it.
  const auto data = scene.registry.get<VectorEditPathData>(block);
  for (std::size_t i = 0; i < data.contours.size(); ++i) {
    const auto& nodes = data.contours[i].nodes;
    for (std::size_t j = 0; j < nodes.size(); ++j) {
      const auto c = static_cast<std::int32_t>(i);
      const auto n = static_cast<std::int32_t>(j);
      createVectorAnchorHandle(scene, c, n, anchorStyle);
      // Side 0 is the incoming control point and side 1 the outgoing one. Forcing skips the search
      // for an existing handle, which isn't needed for a new set and would scan all control point
      // handles for every one added.
      if (nodes[j].hasInControl) createVectorControlPointHandle(scene, c, n, 0, pointStyle, true);
      if (nodes[j].hasOutControl) createVectorControlPointHandle(scene, c, n, 1, pointStyle, true);
    }
  }
  // Has to follow the loops: a pending selection is removed even when no handle matches, so
  // applying it earlier would lose it.
  applyPendingVectorNodeSelection(scene, block);
  applyPendingVectorControlPointSelection(scene, block);
}

}  // namespace

// Runs repeatedly while a block is under edit, so every step must be harmless when its work is
// already done: the tags are added if absent, and the handles are built if there are none.
void VectorEditHandleSystem::update(core::ServiceRegistry& registry) const {
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>();
  const auto& state = getSingletonComponent<EditorState>(main.registry);
  if (!getVectorEditBlock(state, scene)) return;
  const Entity block = findSelectedVisibleBlock(scene);
  if (block == ecs::nullEntity) return;
  auto& reg = scene.registry;
  if (!reg.allOf<VectorEditTag>(block)) reg.emplace<VectorEditTag>(block);
  if (!reg.allOf<selection::HideHandlesAndOutline>(block)) {
    reg.emplace<selection::HideHandlesAndOutline>(block);
  }
  // Without path data there is nothing to build from, and buildVectorHandles reads that component
  // unconditionally.
  if (!ensureVectorEditPathData(registry, scene, block)) return;
  // Anchor handles stand for the whole set, so control point handles left without any anchors
  // would not prevent a rebuild. For a path with no nodes the build runs on each update and
  // creates nothing.
  if (const auto* anchors = reg.findStorage<VectorAnchorHandleTag>(); anchors != nullptr && !anchors->empty()) return;
  buildVectorHandles(scene, main, block);
}

// The cast is there to reach the settings singleton, which is just read. The braces below fill the
// result by position, accent first and fill second.
VectorHandleColors getVectorHandleColors(const entities::MainEntitiesService& main,
                                         const entities::SceneEntitiesService& scene, Entity block) {
  const auto& settings = getSingletonComponent<settings::QORSettings>(const_cast<ecs::Registry&>(main.registry));
  const bool placeholder = scene.registry.allOf<designblocks::IsPlaceholderTag>(block);
  return {placeholder ? settings.placeholderHighlightColor : settings.highlightColor, settings.handleFillColor};
}

// The hit size is larger than the drawn size, which makes the small circle easier to grab. At a
// pixel ratio of 2 the circle is 18 wide, its hit area 28 and its stroke 3.
VectorAnchorHandleStyle getVectorAnchorHandleStyle(const VectorHandleColors& colors,
                                                   const entities::SceneEntitiesService& scene) {
  const float r = rootPixelRatio(scene);
  return {glm::vec2(9.0f * r), glm::vec2(14.0f * r), colors.fillColor, colors.accentColor, 1.5f * r};
}

VectorAnchorHandleStyle getVectorAnchorHandleStyle(const entities::MainEntitiesService& main,
                                                   const entities::SceneEntitiesService& scene, Entity block) {
  return getVectorAnchorHandleStyle(getVectorHandleColors(main, scene, block), scene);
}

// The last value is the corner radius, one pixel times the ratio. The style has no fill colour,
// because the handle is created with a fixed white one.
VectorControlPointHandleStyle getVectorControlPointHandleStyle(const VectorHandleColors& colors,
                                                               const entities::SceneEntitiesService& scene) {
  const float r = rootPixelRatio(scene);
  return {glm::vec2(7.0f * r), glm::vec2(10.0f * r), colors.accentColor, 1.5f * r, r};
}

VectorControlPointHandleStyle getVectorControlPointHandleStyle(const entities::MainEntitiesService& main,
                                                               const entities::SceneEntitiesService& scene,
                                                               Entity block) {
  return getVectorControlPointHandleStyle(getVectorHandleColors(main, scene, block), scene);
}

// Makes the handle for one node without checking for an existing one, so calling it twice for a
// node gives two handles. The screen position stays at its default here and has to be set before
// the handle can be drawn or hit in the right place.
Entity createVectorAnchorHandle(entities::SceneEntitiesService& scene, std::int32_t contour, std::int32_t node,
                                const VectorAnchorHandleStyle& style) {
  auto& reg = scene.registry;
  const Entity e = createVectorHandleEntity(reg);
  reg.emplace<VectorAnchorHandleTag>(e);
  reg.emplace<VectorNodeIndex>(e, VectorNodeIndex{contour, node});
  // Ranks anchors above control points (8) and the invisible midpoint handles (6), and below the
  // visible midpoint handles (12).
  reg.emplace<HandleSortingOrder>(e, HandleSortingOrder{10});
  reg.emplace<HandleScreenDimensions>(e, HandleScreenDimensions{style.hitSize});
  reg.emplace<HandleScreenPosition>(e);
  reg.emplace<HandleCursorType>(e, HandleCursorType{CursorType::Arrow});
  reg.emplace<HandleCanBeClickedTag>(e);
  scene::HandleStyle look;
  look.shape = scene::HandleShape::Circle;
  look.size = style.visualSize;
  look.fillColor = style.fillColor;
  look.strokeColor = style.strokeColor;
  look.strokeWidth = style.strokeWidth;
  look.reserved = 4;
  reg.emplace<scene::HandleStyle>(e, look);
  return e;
}

// Returns the null entity when an unforced call finds a handle with the same contour, node and
// side, so such callers must check the result before using it.
Entity createVectorControlPointHandle(entities::SceneEntitiesService& scene, std::int32_t contour, std::int32_t node,
                                      std::uint8_t side, const VectorControlPointHandleStyle& style, bool force) {
  auto& reg = scene.registry;
  if (!force) {
    for (const Entity h : reg.view<VectorControlPointHandleTag, VectorNodeIndex, VectorTangentSide>()) {
      const auto& index = reg.get<VectorNodeIndex>(h);
      if (index.contour == contour && index.node == node && reg.get<VectorTangentSide>(h).side == side) {
        return ecs::nullEntity;
      }
    }
  }
  const Entity e = createVectorHandleEntity(reg);
  reg.emplace<VectorControlPointHandleTag>(e);
  reg.emplace<VectorNodeIndex>(e, VectorNodeIndex{contour, node});
  reg.emplace<VectorTangentSide>(e, VectorTangentSide{side});
  reg.emplace<HandleSortingOrder>(e, HandleSortingOrder{8});
  reg.emplace<HandleScreenDimensions>(e, HandleScreenDimensions{style.hitSize});
  reg.emplace<HandleScreenPosition>(e);
  reg.emplace<HandleCursorType>(e, HandleCursorType{CursorType::Arrow});
  reg.emplace<HandleCanBeClickedTag>(e);
  scene::HandleStyle look;
  look.shape = scene::HandleShape::Rectangle;
  look.size = style.visualSize;
  look.fillColor = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f);
  look.strokeColor = style.strokeColor;
  look.strokeWidth = style.strokeWidth;
  look.cornerRadius = style.cornerRadius;
  look.reserved = 4;
  reg.emplace<scene::HandleStyle>(e, look);
  return e;
}

// Can be clicked but gets no drag tag. Unlike anchors and control points, it receives its screen
// position at creation.
Entity createVectorMidpointHandle(entities::SceneEntitiesService& scene, std::int32_t contour, std::int32_t node,
                                  glm::vec2 at, const types::Color& fill, const types::Color& stroke, float t,
                                  float pixelRatio) {
  auto& reg = scene.registry;
  const Entity e = createMidpointEntity(reg, contour, node, at, t, pixelRatio);
  reg.emplace<HandleCanBeClickedTag>(e);
  reg.emplace<HandleSortingOrder>(e, HandleSortingOrder{12});
  reg.emplace<HandleCursorType>(e, HandleCursorType{static_cast<CursorType>(6)});
  scene::HandleStyle look;
  look.shape = scene::HandleShape::Circle;
  look.size = glm::vec2(9.0f * pixelRatio);
  look.fillColor = fill;
  look.strokeColor = stroke;
  look.strokeWidth = 1.5f * pixelRatio;
  look.reserved = 4;
  reg.emplace<scene::HandleStyle>(e, look);
  return e;
}

// Has no style component, so there is nothing to draw or recolour. It shares the midpoint tag with
// the visible handle, so clearing the hover or the whole set removes both kinds.
Entity createVectorMidpointHitHandle(entities::SceneEntitiesService& scene, std::int32_t contour, std::int32_t node,
                                     glm::vec2 at, std::uint8_t cursorType, bool draggable, float t,
                                     float pixelRatio) {
  auto& reg = scene.registry;
  const Entity e = createMidpointEntity(reg, contour, node, at, t, pixelRatio);
  if (draggable) reg.emplace<DragHandleTag>(e);
  reg.emplace<HandleCanBeClickedTag>(e);
  reg.emplace<HandleInvisibleTag>(e);
  reg.emplace<HandleSortingOrder>(e, HandleSortingOrder{6});
  reg.emplace<HandleCursorType>(e, HandleCursorType{static_cast<CursorType>(cursorType)});
  return e;
}

// Takes the untyped storage, so one function serves every tag.
void destroyAllEntitiesIn(entities::SceneEntitiesService& scene, const ecs::StorageBase* set) {
  if (set != nullptr && !set->empty()) scene.destroyEntities(*set);
}

// Takes midpoint handles in the middle of a drag as well, which clearVectorSegmentHover spares.
// The edit tag, the path data and any pending selection stay on the block, so the next update can
// rebuild from them.
void destroyVectorEditHandles(entities::SceneEntitiesService& scene) {
  destroyAllVectorEntitiesWith<VectorAnchorHandleTag>(scene);
  destroyAllVectorEntitiesWith<VectorControlPointHandleTag>(scene);
  destroyAllVectorEntitiesWith<VectorMidpointHandleTag>(scene);
  destroyAllVectorEntitiesWith<VectorSegmentHighlightGizmoTag>(scene);
  destroyAllVectorEntitiesWith<VectorEditGizmoTag>(scene);
  auto& reg = scene.registry;
  // Collected before the changes, so no component is removed while the view is being walked.
  std::vector<Entity> blocks;
  for (const Entity e : reg.view<VectorEditTag, VectorEditPathData>()) blocks.push_back(e);
  for (const Entity e : blocks) {
    reg.remove<HoveredVectorSegment>(e);
    reg.remove<SelectedVectorSegment>(e);
  }
}

void applyPendingVectorNodeSelection(entities::SceneEntitiesService& scene, Entity block) {
  auto& reg = scene.registry;
  const auto* pending = reg.tryGet<PendingVectorNodeSelection>(block);
  if (pending == nullptr) return;
  for (const Entity h : reg.view<VectorNodeIndex, VectorAnchorHandleTag>()) {
    const auto& index = reg.get<VectorNodeIndex>(h);
    if (index.contour != pending->contour || index.node != pending->node) continue;
    if (!reg.allOf<SelectedVectorAnchorTag>(h)) reg.emplace<SelectedVectorAnchorTag>(h);
    break;
  }
  // Removed whether or not a handle matched, so a request for node 7 of a five-node contour is
  // dropped instead of taking effect after some later rebuild. It comes last because the loop
  // still reads through the pointer.
  reg.remove<PendingVectorNodeSelection>(block);
}

void applyPendingVectorControlPointSelection(entities::SceneEntitiesService& scene, Entity block) {
  auto& reg = scene.registry;
  const auto* pending = reg.tryGet<PendingVectorControlPointSelection>(block);
  if (pending == nullptr) return;
  for (const Entity h : reg.view<VectorNodeIndex, VectorTangentSide, VectorControlPointHandleTag>()) {
    const auto& index = reg.get<VectorNodeIndex>(h);
    if (index.contour != pending->contour || index.node != pending->node) continue;
    // Sides are compared as zero or non-zero, so any non-zero pending side matches the outgoing
    // handle, which is created with side 1.
    if ((reg.get<VectorTangentSide>(h).side != 0) != (pending->side != 0)) continue;
    selectVectorControlPointHandle(scene, h);
    break;
  }
  reg.remove<PendingVectorControlPointSelection>(block);
}

// Adds to the selection without clearing it; a caller that wants a single selected handle has to
// clear the others first. Selecting a handle twice changes nothing.
void selectVectorControlPointHandle(entities::SceneEntitiesService& scene, Entity handle) {
  if (!scene.registry.allOf<SelectedVectorControlPointTag>(handle)) {
    scene.registry.emplace<SelectedVectorControlPointTag>(handle);
  }
}

// Takes the tag off every anchor; the handles themselves remain.
void clearSelectedVectorAnchors(entities::SceneEntitiesService& scene) { scene.registry.clear<SelectedVectorAnchorTag>(); }

void clearSelectedVectorControlPoints(entities::SceneEntitiesService& scene) {
  scene.registry.clear<SelectedVectorControlPointTag>();
}

// Clears the selected segment on every block that has one. Hovered segments and pending selections
// are not touched, so a pending one can still select a handle afterwards.
void clearVectorSelection(entities::SceneEntitiesService& scene) {
  clearSelectedVectorAnchors(scene);
  clearSelectedVectorControlPoints(scene);
  scene.registry.clear<SelectedVectorSegment>();
}

}  // namespace qor::editor
