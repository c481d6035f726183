/*
 * Translates between drawing commands and contours of nodes, each node holding an anchor and the
 * offsets of its two controls from it. Two neighbouring nodes can express a line or a cubic, so
 * other curves are reduced to cubics when read, and writing needs only those two commands. Width
 * and height are recorded with the data and scale nothing here. The text form is parsed and then
 * takes the same route as a path.
 */
#include "engine/editor/vector/vector_path_data.h"

#include <glm/geometric.hpp>

#include "engine/gfx/core/conic_quads.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/path_iter.h"
#include "engine/gfx/svg/path.h"
#include "engine/gfx/svg/path_text.h"

namespace qor::editor {

namespace {

// This is 4/3 * (sqrt(2) - 1), the control length per unit of radius with which a cubic closely
// follows a quarter circle.
constexpr float kOvalKappa = 0.5522848f;
constexpr float kMergeDistance = 0.001f;
constexpr float kConicTolerance = 0.25f;

// The nodes run right, bottom, left, top, with y growing downwards. For a rectangle from 0,0 to
// 200,100 the first anchor is (200, 50) and its controls lie about 27.6 above and below it.
VectorPathContour ovalContour(const gfx::Rect& r) {
  // Halving each edge before adding keeps two very large coordinates from overflowing in their
  // sum.
  const float cx = r.left / 2 + r.right / 2;
  const float cy = r.top / 2 + r.bottom / 2;
  const float rx = (r.right - r.left) / 2;
  const float ry = (r.bottom - r.top) / 2;
  const float k = kOvalKappa;
  const auto node = [](glm::vec2 anchor, glm::vec2 in, glm::vec2 out) {
    return VectorPathNode{anchor, in, out, true, true, VectorHandleMirrorMode::AngleAndLength};
  };
  return VectorPathContour{{node({cx + rx, cy}, {0, -k * ry}, {0, k * ry}), node({cx, cy + ry}, {k * rx, 0}, {-k * rx, 0}),
                            node({cx - rx, cy}, {0, k * ry}, {0, -k * ry}), node({cx, cy - ry}, {-k * rx, 0}, {k * rx, 0})},
                           true};
}

// Needs a contour that already has a node, because c1 is stored on that one and c2 on the new one.
// The old node is finished before push_back, which may move the nodes and invalidate `last`.
void addCubic(VectorPathContour& contour, glm::vec2 c1, glm::vec2 c2, glm::vec2 end) {
  VectorPathNode& last = contour.nodes.back();
  last.outControl = c1 - last.anchor;
  last.hasOutControl = true;
  VectorPathNode node;
  node.anchor = end;
  node.inControl = c2 - end;
  node.hasInControl = true;
  contour.nodes.push_back(node);
}

// Each cubic control lies two thirds of the way from its end to q. For (0,0), (30,60), (60,0) they
// are (20,40) and (40,40).
void addQuad(VectorPathContour& contour, glm::vec2 p0, glm::vec2 q, glm::vec2 p2) {
  addCubic(contour, p0 + 2.0f / 3.0f * (q - p0), p2 + 2.0f / 3.0f * (q - p2), p2);
}

// Merges closing nodes that repeat the start into the first node.
void closeContour(VectorPathContour& contour) {
  contour.closed = true;
  bool carried = false;
  // At least one node survives, even if all of them coincide.
  while (contour.nodes.size() > 1) {
    const VectorPathNode& last = contour.nodes.back();
    VectorPathNode& first = contour.nodes.front();
    if (glm::distance(last.anchor, first.anchor) >= kMergeDistance || last.hasOutControl) break;
    if (last.hasInControl) {
      // The incoming control belongs to the segment that now ends at the first node, so it moves
      // there before the pop. The first node can hold just one; a further curved node at the same
      // spot stays a node of its own.
      if (carried || first.hasInControl) break;
      first.inControl = last.inControl;
      first.hasInControl = true;
      carried = true;
    }
    contour.nodes.pop_back();
  }
}

}  // namespace

VectorEditPathData vectorPathDataFromPath(const gfx::Path& path, float width, float height) {
  VectorEditPathData data;
  data.width = width;
  data.height = height;
  if (gfx::Rect oval; path.isOval(&oval)) {
    data.contours.push_back(ovalContour(oval));
    return data;
  }
  VectorPathContour* current = nullptr;
  gfx::PathIter iter(path);
  gfx::PathSegment s;
  while (iter.next(s)) {
    if (s.verb == gfx::PathVerb::Move) {
      data.contours.push_back(VectorPathContour{{VectorPathNode{s.pts[0]}}, false});
      // Adding a contour may move the earlier ones, so the pointer is taken again after each push.
      current = &data.contours.back();
      continue;
    }
    if (current == nullptr) continue;
    switch (s.verb) {
      case gfx::PathVerb::Line: current->nodes.push_back(VectorPathNode{s.pts[1]}); break;
      case gfx::PathVerb::Quad: addQuad(*current, s.pts[0], s.pts[1], s.pts[2]); break;
      case gfx::PathVerb::Cubic: addCubic(*current, s.pts[1], s.pts[2], s.pts[3]); break;
      case gfx::PathVerb::Conic: {
        const auto quads = gfx::conicToQuads(s.pts[0], s.pts[1], s.pts[2], s.weight, kConicTolerance);
        // The points come as end, control, end, control, end: 5 points make two quadratics, at i =
        // 1 and i = 3, sharing the middle point.
        for (std::size_t i = 1; i + 1 < quads.size(); i += 2) addQuad(*current, quads[i - 1], quads[i], quads[i + 1]);
        break;
      }
      case gfx::PathVerb::Close:
        // The line back to the start that closing draws.
        if (s.pts[0] != s.pts[1]) current->nodes.push_back(VectorPathNode{s.pts[1]});
        // Follows the push above, whose node repeats the start and is usually merged away: a
        // square of one move, three lines and a close ends with 4 nodes, not 5.
        closeContour(*current);
        current = nullptr;
        break;
      case gfx::PathVerb::Move: break;
    }
  }
  return data;
}

std::string vectorPathDataToPath(const VectorEditPathData& data, gfx::Path& path) {
  path.reset();
  // Writes a cubic if either end has a control, with the anchor standing in for a missing one.
  // False means straight and nothing written, which leaves the line to the caller.
  const auto segment = [&path](const VectorPathNode& from, const VectorPathNode& to) {
    if (from.hasOutControl || to.hasInControl) {
      path.cubicTo(from.anchor + (from.hasOutControl ? from.outControl : glm::vec2(0.0f)),
                   to.anchor + (to.hasInControl ? to.inControl : glm::vec2(0.0f)), to.anchor);
      return true;
    }
    return false;
  };
  for (const VectorPathContour& contour : data.contours) {
    if (contour.nodes.empty()) continue;
    path.moveTo(contour.nodes.front().anchor);
    if (contour.nodes.size() < 2) continue;
    for (std::size_t i = 1; i < contour.nodes.size(); ++i) {
      if (!segment(contour.nodes[i - 1], contour.nodes[i])) path.lineTo(contour.nodes[i].anchor);
    }
    if (contour.closed) {
      // A curved closing segment must be written out, since close() draws only a straight line;
      // for a straight one the false result is ignored and close() draws it.
      segment(contour.nodes.back(), contour.nodes.front());
      path.close();
    }
  }
  return gfx::toSvgPathText(path);
}

VectorEditPathData vectorPathDataFromPathText(const std::string& text, float width, float height) {
  auto parsed = gfx::parseSvgPathData(text);
  if (!parsed.hasValue()) {
    VectorEditPathData empty;
    empty.width = width;
    empty.height = height;
    return empty;
  }
  return vectorPathDataFromPath(*parsed, width, height);
}

}  // namespace qor::editor
