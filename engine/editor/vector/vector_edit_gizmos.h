// What the handle placement and the segment hover of the vector edit mode
// draw and ask on top of the handles: the state colours of a handle, the
// outline and tangent-line gizmos, the nodes whose control points are shown,
// clearing a hovered segment and whether a point lies near a vector handle.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/ecs/fwd.h"
#include "engine/entities/entities_fwd.h"
#include "engine/model/editor/vector_edit_components.h"
#include "engine/types/color.h"

namespace qor::editor {

struct VectorEditTransforms;
struct VectorPathSegment;

// Hovered (unless `suppressHover`) or dragged: accent with a light ring and
// a shadow; selected: solid accent; otherwise light with an accent ring.
void updateVectorHandleStyleColors(ecs::Registry& reg, ecs::Entity handle, bool selected, bool suppressHover,
                                   const types::Color& fill, const types::Color& accent);

// A line of width 1 between two points of the block's frame.
ecs::Entity createVectorTangentLineGizmo(entities::SceneEntitiesService& scene, ecs::Entity block, glm::vec2 from,
                                         glm::vec2 to, const types::Color& color);

// The segment drawn in the block's frame; an edit gizmo goes with the edit
// display, any other with the hover highlight.
ecs::Entity createVectorSegmentGizmo(entities::SceneEntitiesService& scene, ecs::Entity block,
                                     const VectorEditTransforms& transforms, const VectorPathSegment& segment,
                                     const types::Color& color, bool isEditGizmo, float width);

using VectorNodeMarks = std::vector<std::vector<bool>>;

// Sets the node and its neighbours on the contour (wrapping when closed);
// an index that names no node sets nothing.
void markVectorNodeWithNeighbours(VectorNodeMarks& marks, const std::vector<VectorPathContour>& contours,
                                  std::int32_t contour, std::int32_t node);

// Per contour, one flag per node: its control points are shown. Set for the
// nodes of selected anchors and of selected or dragged control points, each
// with its neighbours, for the ends of the selected segment and, while
// bending, around the bent node and at the ends of the bent segment.
VectorNodeMarks collectVectorNodesWithVisibleControlPoints(const VectorEditPathData& data,
                                                           const entities::SceneEntitiesService& scene,
                                                           ecs::Entity block, bool bendModeActive);

// Destroys the midpoint handles that are not being dragged and the hover
// highlight, and forgets the block's hovered segment.
void clearVectorSegmentHover(entities::SceneEntitiesService& scene, ecs::Entity block);

// Within 7 pixels (times the pixel ratio) of an anchor handle or 5 of a
// control-point handle, hidden ones included.
bool isPointNearVectorHandle(const entities::SceneEntitiesService& scene, glm::vec2 point);

}  // namespace qor::editor
