// The vector edit mode's model of an outline: contours of Bézier nodes in
// path space (x right, y down), each node an anchor with optional control
// points given as offsets from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"

namespace qor::editor {

// How a node's two control points are coupled when one of them changes.
enum class VectorHandleMirrorMode : std::uint8_t { None = 0, AngleAndLength = 1, AngleOnly = 2 };

// An absent control point has the offset (0, 0).
struct VectorPathNode {
  glm::vec2 anchor{0.0f, 0.0f};
  glm::vec2 inControl{0.0f, 0.0f};
  glm::vec2 outControl{0.0f, 0.0f};
  bool hasInControl = false;
  bool hasOutControl = false;
  VectorHandleMirrorMode mirrorMode = VectorHandleMirrorMode::None;
  bool operator==(const VectorPathNode&) const = default;
};

// Segment i runs from node i to node i + 1; a closed contour has one more,
// from the last node back to the first.
struct VectorPathContour {
  std::vector<VectorPathNode> nodes;
  bool closed = false;
  bool operator==(const VectorPathContour&) const = default;
};

// On the block under edit: its outline, the path-space size the data was
// built for, the shape block holding the outline (null for a text path) and
// which outline it is (0 the shape's path, 1 the text's path).
struct VectorEditPathData {
  std::vector<VectorPathContour> contours;
  float width = 0.0f;
  float height = 0.0f;
  ecs::Entity shape = ecs::nullEntity;
  std::int32_t kind = 0;
  bool operator==(const VectorEditPathData&) const = default;
};

// On the block under vector edit.
struct VectorEditTag {};
struct VectorPathIsBeingEditedTag {};
struct VectorEditAddModeActive {};
struct VectorEditDeleteModeActive {};
struct VectorEditBendModeActive {};
struct SelectedVectorSegment {
  std::int32_t contourIndex = -1;
  std::int32_t startNodeIndex = -1;
  std::int32_t endNodeIndex = -1;
};
struct HoveredVectorSegment {
  std::int32_t contourIndex = -1;
  std::int32_t startNodeIndex = -1;
};
// What to select when the handles are next built.
struct PendingVectorNodeSelection {
  std::int32_t contour = 0;
  std::int32_t node = 0;
};
struct PendingVectorControlPointSelection {
  std::int32_t contour = 0;
  std::int32_t node = 0;
  std::uint8_t side = 0;
};

// On the handles of the mode. A midpoint handle's node is the start node of
// its segment; a tangent side of 0 is the in control point, any other value
// the out one.
struct VectorAnchorHandleTag {};
struct VectorControlPointHandleTag {};
struct VectorMidpointHandleTag {};
struct VectorNodeIndex {
  std::int32_t contour = 0;
  std::int32_t node = 0;
};
struct VectorTangentSide {
  std::uint8_t side = 0;
};
struct VectorMidpointParameterT {
  float t = 0.5f;
};
struct SelectedVectorAnchorTag {};
struct SelectedVectorControlPointTag {};
// Screen-space drag positions of the previous pass and of a bend's start.
struct PreviousVectorHandlePosition {
  float x = 0.0f;
  float y = 0.0f;
};
struct VectorBendDragStartPosition {
  float x = 0.0f;
  float y = 0.0f;
};
// On a midpoint handle while its segment is bent: fixed when the bend
// begins, the drag position, the segment's inner control points and their
// presence then, the grabbed curve parameter (0.05 to 0.95) and the
// segment's end node.
struct VectorSegmentBendDragState {
  glm::vec2 startPosition{0.0f, 0.0f};
  glm::vec2 startOutOffset{0.0f, 0.0f};
  glm::vec2 endInOffset{0.0f, 0.0f};
  bool hadOutControl = false;
  bool hadInControl = false;
  float t = 0.5f;
  std::int32_t endNodeIndex = -1;
};

// On the gizmos of the edit display and of the hovered segment.
struct VectorEditGizmoTag {};
struct VectorSegmentHighlightGizmoTag {};

// Commands, each alone on a command entity of the main registry. Indices
// may name nothing: the edit then refuses them.
struct SplitVectorSegment {
  std::int32_t contour = 0;
  std::int32_t node = 0;  // the segment's start node
  float t = 0.5f;
};
struct DeleteVectorNode {
  std::int32_t contour = 0;
  std::int32_t node = 0;
};
struct ResetVectorControlPoint {
  std::int32_t contour = 0;
  std::int32_t node = 0;
  std::uint8_t side = 0;
};
struct ToggleVectorNodeSmooth {
  std::int32_t contour = 0;
  std::int32_t node = 0;
};
struct SetVectorNodeMirrorMode {
  std::int32_t contour = 0;
  std::int32_t node = 0;
  std::uint8_t mode = 0;
};

}  // namespace qor::editor

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::editor::VectorAnchorHandleTag>;
extern template class qor::ecs::Storage<qor::editor::SelectedVectorAnchorTag>;
