// The edits the vector edit mode makes to path data: splitting a segment,
// deleting nodes and control points, making a node sharp or smooth and
// coupling its control points. Nodes are addressed by (contour, node); an
// index out of range changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/model/editor/vector_edit_components.h"

namespace qor::editor {

struct VectorNodeRef {
  std::int32_t contour = 0;
  std::int32_t node = 0;
  bool operator==(const VectorNodeRef&) const = default;
};

struct VectorControlPointRef {
  std::int32_t contour = 0;
  std::int32_t node = 0;
  std::uint8_t side = 0;  // 0 in, else out
};

// Splits the segment that starts at the node at t (kept in [0.01, 0.99]),
// keeping a curve's shape; the new node, or none for no such segment.
// Lengths (in path or screen units) at or below this count as none: a drag
// that moved no further, a control point on its anchor, a degenerate segment.
inline constexpr float kVectorNegligibleLength = 0.000001f;

// The node `ref` names, or null when the data has none there.
const VectorPathNode* nodeAt(const VectorEditPathData& data, VectorNodeRef ref);
VectorPathNode* nodeAt(VectorEditPathData& data, VectorNodeRef ref);

std::optional<VectorNodeRef> splitVectorSegment(VectorEditPathData& data, VectorNodeRef start, float t);

// Removes the nodes in the order given (pass them from the last backwards);
// a contour keeps at least two nodes. True when one was removed.
bool deleteVectorNodes(VectorEditPathData& data, const std::vector<VectorNodeRef>& nodes);

// The nodes' selected control points gone, and the remaining control points
// of the same deletion re-based onto the node indices left after the nodes
// go: the control points of deleted nodes are dropped, those of later nodes
// of the same contour move down.
std::vector<VectorControlPointRef> rebaseVectorControlPoints(const std::vector<VectorControlPointRef>& points,
                                                            const std::vector<VectorNodeRef>& deletedNodes);

// Removes the control points; true when one of them named a node.
bool deleteVectorControlPoints(VectorEditPathData& data, const std::vector<VectorControlPointRef>& points);

// A node with a control point becomes sharp; one without gets control points
// along its neighbours' direction, a third of the way to each.
bool toggleVectorNodeSmooth(VectorEditPathData& data, VectorNodeRef node);

// The node's other control point follows the one of the side (out when
// `outSide`) by its mirror mode: negated, or for AngleOnly negated at its
// own length when both are longer than 0.000001. The flags stay.
void coupleVectorControlPoints(VectorPathNode& node, bool outSide);

// Stores the mode and, with both control points present, couples the in
// control point to the out one.
bool setVectorNodeMirrorMode(VectorEditPathData& data, VectorNodeRef node, std::uint8_t mode);

}  // namespace qor::editor
