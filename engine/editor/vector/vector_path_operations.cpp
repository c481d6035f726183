/*
 * Edits the contours of a VectorEditPathData in place, without touching the registry or the block.
 * Edits that take a reference look it up through nodeAt, so an index that names no node is skipped
 * or ends the call. Control points are offsets from their node's anchor, with a flag telling
 * whether they are present; coupleVectorControlPoints writes an offset but leaves the flags to its
 * callers. Inserting or erasing a node shifts the indices after it, so references held elsewhere
 * need correcting, which rebaseVectorControlPoints does for deletions.
 */
#include "engine/editor/vector/vector_path_operations.h"

#include <algorithm>
#include <utility>

#include <glm/geometric.hpp>

namespace qor::editor {

// The pointer leads into the contour's node vector, so inserting or erasing a node there can leave
// it dangling.
const VectorPathNode* nodeAt(const VectorEditPathData& data, VectorNodeRef ref) {
  if (ref.contour < 0 || ref.node < 0 || static_cast<std::size_t>(ref.contour) >= data.contours.size()) return nullptr;
  const auto& nodes = data.contours[static_cast<std::size_t>(ref.contour)].nodes;
  if (static_cast<std::size_t>(ref.node) >= nodes.size()) return nullptr;
  return &nodes[static_cast<std::size_t>(ref.node)];
}

VectorPathNode* nodeAt(VectorEditPathData& data, VectorNodeRef ref) {
  // std::as_const picks the const overload; without it this function would call itself forever.
  // Casting the const away is sound because `data` came in as non-const.
  return const_cast<VectorPathNode*>(nodeAt(std::as_const(data), ref));
}

namespace {

glm::vec2 lerp(glm::vec2 a, glm::vec2 b, float t) { return a + (b - a) * t; }

}  // namespace

std::optional<VectorNodeRef> splitVectorSegment(VectorEditPathData& data, VectorNodeRef start, float t) {
  if (nodeAt(data, start) == nullptr) return std::nullopt;
  VectorPathContour& contour = data.contours[static_cast<std::size_t>(start.contour)];
  const auto count = static_cast<std::int32_t>(contour.nodes.size());
  std::int32_t endIndex = start.node + 1;
  // The last node starts a segment in a closed contour only, the one that runs back to node 0.
  if (endIndex >= count) {
    if (!contour.closed) return std::nullopt;
    endIndex = 0;
  }
  t = std::clamp(t, 0.01f, 0.99f);
  VectorPathNode& from = contour.nodes[static_cast<std::size_t>(start.node)];
  VectorPathNode& to = contour.nodes[static_cast<std::size_t>(endIndex)];
  VectorPathNode added;
  if (!from.hasOutControl && !to.hasInControl) {
    // On a straight segment from (0, 0) to (10, 0), t = 0.25 puts the anchor at (2.5, 0) and adds
    // no control points, so both halves stay straight.
    added.anchor = (1.0f - t) * from.anchor + t * to.anchor;
  } else {
    const glm::vec2 p0 = from.anchor;
    const glm::vec2 p1 = from.hasOutControl ? p0 + from.outControl : p0;
    const glm::vec2 p3 = to.anchor;
    const glm::vec2 p2 = to.hasInControl ? p3 + to.inControl : p3;
    // De Casteljau's construction. With p0 (0, 0), p1 (0, 4), p2 (4, 4), p3 (4, 0) and t = 0.5: a
    // (0, 2), b (2, 4), c (4, 2), d (1, 3), e (3, 3), and the new anchor f (2, 3) with the offsets
    // (-1, 0) and (1, 0).
    const glm::vec2 a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
    const glm::vec2 d = lerp(a, b, t), e = lerp(b, c, t), f = lerp(d, e, t);
    from.outControl = a - p0;
    from.hasOutControl = true;
    to.inControl = c - p3;
    to.hasInControl = true;
    // d, f and e lie on one line, but the offsets' lengths are in the ratio t to 1 - t. AngleOnly
    // fits any t, whereas equal lengths would hold at t = 0.5 alone.
    added = VectorPathNode{f, d - f, e - f, true, true, VectorHandleMirrorMode::AngleOnly};
  }
  // This comes last because the insertion may reallocate the nodes and invalidate `from` and `to`.
  // For the closing segment the position is the end of the list, so the new node is appended.
  contour.nodes.insert(contour.nodes.begin() + start.node + 1, added);
  return VectorNodeRef{start.contour, start.node + 1};
}

bool deleteVectorNodes(VectorEditPathData& data, const std::vector<VectorNodeRef>& nodes) {
  bool removed = false;
  for (const VectorNodeRef ref : nodes) {
    if (nodeAt(data, ref) == nullptr) continue;
    auto& list = data.contours[static_cast<std::size_t>(ref.contour)].nodes;
    if (list.size() < 3) continue;
    // Later nodes move down by one here. Erasing 1 and then 3 from nodes 0 to 4 would take out the
    // original nodes 1 and 4, hence the backward order.
    list.erase(list.begin() + ref.node);
    removed = true;
  }
  return removed;
}

std::vector<VectorControlPointRef> rebaseVectorControlPoints(const std::vector<VectorControlPointRef>& points,
                                                            const std::vector<VectorNodeRef>& deletedNodes) {
  std::vector<VectorControlPointRef> kept;
  for (VectorControlPointRef point : points) {
    bool gone = false;
    // Both lists use the indices from before the deletion. With nodes 1 and 3 deleted, a point of
    // node 5 is shifted by 2 and ends up on node 3.
    std::int32_t shift = 0;
    for (const VectorNodeRef node : deletedNodes) {
      if (node.contour != point.contour) continue;
      if (node.node == point.node) gone = true;
      if (node.node < point.node) ++shift;
    }
    if (gone) continue;
    point.node -= shift;
    kept.push_back(point);
  }
  return kept;
}

bool deleteVectorControlPoints(VectorEditPathData& data, const std::vector<VectorControlPointRef>& points) {
  bool any = false;
  for (const VectorControlPointRef& point : points) {
    VectorPathNode* node = nodeAt(data, {point.contour, point.node});
    if (node == nullptr) continue;
    any = true;
    if (point.side == 0) {
      node->inControl = {0.0f, 0.0f};
      node->hasInControl = false;
    } else {
      node->outControl = {0.0f, 0.0f};
      node->hasOutControl = false;
    }
  }
  return any;
}

bool toggleVectorNodeSmooth(VectorEditPathData& data, VectorNodeRef ref) {
  VectorPathNode* node = nodeAt(data, ref);
  if (node == nullptr) return false;
  if (node->hasInControl || node->hasOutControl) {
    node->inControl = node->outControl = {0.0f, 0.0f};
    node->hasInControl = node->hasOutControl = false;
    return true;
  }
  const VectorPathContour& contour = data.contours[static_cast<std::size_t>(ref.contour)];
  const auto count = static_cast<std::int32_t>(contour.nodes.size());
  const bool hasPrevious = contour.closed || ref.node > 0;
  const bool hasNext = contour.closed || ref.node < count - 1;
  const glm::vec2 anchor = node->anchor;
  // Adding count before the modulo keeps the index from going negative: node 0 of a closed contour
  // of four gets (0 + 3) % 4 = 3.
  const glm::vec2 previous = hasPrevious ? contour.nodes[static_cast<std::size_t>((ref.node + count - 1) % count)].anchor : anchor;
  const glm::vec2 next = hasNext ? contour.nodes[static_cast<std::size_t>((ref.node + 1) % count)].anchor : anchor;
  glm::vec2 in{0.0f, 0.0f};
  glm::vec2 out{0.0f, 0.0f};
  if (hasPrevious && hasNext) {
    const float span = glm::distance(previous, next);
    // In a closed contour of two nodes both neighbours are the same node, so the span is 0 and
    // there is no direction to divide out. With neighbours (0, 0) and (18, 0) around (9, 12), both
    // distances are 15 and the offsets become (-5, 0) and (5, 0).
    if (span > 0.001f) {
      const glm::vec2 dir = (next - previous) / span;
      in = -dir * glm::distance(anchor, previous) / 3.0f;
      out = dir * glm::distance(next, anchor) / 3.0f;
    }
  } else if (hasPrevious) {
    in = (previous - anchor) / 3.0f;
  } else if (hasNext) {
    out = (next - anchor) / 3.0f;
  }
  node->inControl = in;
  node->outControl = out;
  node->hasInControl = hasPrevious;
  node->hasOutControl = hasNext;
  node->mirrorMode = VectorHandleMirrorMode::AngleAndLength;
  return true;
}

void coupleVectorControlPoints(VectorPathNode& node, bool outSide) {
  const glm::vec2& moved = outSide ? node.outControl : node.inControl;
  glm::vec2& other = outSide ? node.inControl : node.outControl;
  if (node.mirrorMode == VectorHandleMirrorMode::AngleAndLength) {
    other = -moved;
  } else if (node.mirrorMode == VectorHandleMirrorMode::AngleOnly) {
    const float movedLength = glm::length(moved);
    const float otherLength = glm::length(other);
    // A moved offset of (3, 4) and another of length 10 give (-6, -8). The length test avoids
    // dividing by zero and leaves a control point that sits on its anchor there.
    if (movedLength > 1e-6f && otherLength > 1e-6f) other = -moved * (otherLength / movedLength);
  }
}

bool setVectorNodeMirrorMode(VectorEditPathData& data, VectorNodeRef ref, std::uint8_t mode) {
  VectorPathNode* node = nodeAt(data, ref);
  if (node == nullptr) return false;
  node->mirrorMode = static_cast<VectorHandleMirrorMode>(mode);
  // The coupling does not look at the flags, so without this test it could give an offset to a
  // control point that is not present.
  if (node->hasInControl && node->hasOutControl) coupleVectorControlPoints(*node, true);
  return true;
}

}  // namespace qor::editor
