/*
 * Checks the editable form of a vector path: contours of nodes, whose control points are stored as
 * offsets from their anchor. The first tests turn path text and shapes into nodes and back, the
 * next ones split, smooth, couple and delete nodes, and the last ones cover handle marks and the
 * search for the segment under the pointer. Paths are built from bare anchors or read from text,
 * and edits of curves are compared as written text, which shows anchors and control points at
 * once. The geometry is small enough to work out every expected number by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cmath>

#include "engine/editor/vector/vector_edit_gizmos.h"
#include "engine/editor/vector/vector_edit_queries.h"
#include "engine/editor/vector/vector_path_data.h"
#include "engine/editor/vector/vector_path_operations.h"
#include "engine/editor/vector/vector_segment_hover.h"
#include "engine/gfx/core/path.h"

namespace qor::editor {
namespace {

// Builds one contour of straight segments: the nodes get an anchor and nothing else, and tests
// that need a curve or a closed contour set that afterwards.
VectorEditPathData openPath(std::vector<glm::vec2> anchors) {
  VectorEditPathData data;
  VectorPathContour contour;
  for (const glm::vec2 a : anchors) contour.nodes.push_back(VectorPathNode{a});
  data.contours.push_back(contour);
  return data;
}

// The conversion fills a path and returns its text. Only the text is compared here, so the path is
// dropped.
std::string textOf(const VectorEditPathData& data) {
  gfx::Path path;
  return vectorPathDataToPath(data, path);
}

TEST(VectorPathDataTest, PathTextReadsIntoNodesAndWritesBack) {
  struct Case {
    const char* text;
    std::size_t nodes;
    bool closed;
    const char* written;
  };
  // In the second case the last line returns to the start, so its end merges with the first node
  // and 3 nodes remain instead of 4. The quadratic curve is written as a cubic: each control point
  // lies two thirds of the way from its end to (6, 0), which gives (4, 0) and (6, 2).
  for (const Case& c : {Case{"M0 0 L10 0 L10 10 Z", 3, true, "M0 0L10 0L10 10Z"},
                        Case{"M0 0 L10 0 L10 10 L0 0 Z", 3, true, "M0 0L10 0L10 10Z"},
                        Case{"M0 0 L10 0 L10 10", 3, false, "M0 0L10 0L10 10"},
                        Case{"M0 0 C0 5 5 10 10 10", 2, false, "M0 0C0 5 5 10 10 10"},
                        Case{"M0 0 Q 6 0 6 6", 2, false, "M0 0C4 0 6 2 6 6"}}) {
    const VectorEditPathData data = vectorPathDataFromPathText(c.text, 10.0f, 10.0f);
    ASSERT_EQ(data.contours.size(), 1u) << c.text;
    EXPECT_EQ(data.contours[0].nodes.size(), c.nodes) << c.text;
    EXPECT_EQ(data.contours[0].closed, c.closed) << c.text;
    EXPECT_EQ(textOf(data), c.written) << c.text;
  }
  // A line without coordinates makes the whole text unreadable: even the valid move before it
  // leaves no contour, while the given size is kept.
  EXPECT_TRUE(vectorPathDataFromPathText("M0 0 L", 4.0f, 5.0f).contours.empty());
  EXPECT_EQ(vectorPathDataFromPathText("M0 0 L", 4.0f, 5.0f).width, 4.0f);
}

TEST(VectorPathDataTest, AClosingCurveHandsItsControlPointToTheFirstNode) {
  // The curve ends on the first anchor, so no third node is made. Its second control point (5, 0)
  // becomes the in control of node 0, and writing has to bring the curve back before the Z.
  const VectorEditPathData data = vectorPathDataFromPathText("M0 0 L10 0 C10 5 5 0 0 0 Z", 10.0f, 10.0f);
  ASSERT_EQ(data.contours[0].nodes.size(), 2u);
  const VectorPathNode& first = data.contours[0].nodes[0];
  EXPECT_TRUE(first.hasInControl);
  EXPECT_EQ(first.inControl, glm::vec2(5.0f, 0.0f));
  EXPECT_EQ(textOf(data), "M0 0L10 0C10 5 5 0 0 0Z");
}

TEST(VectorPathDataTest, AnOvalBecomesFourMirroredNodes) {
  gfx::Path oval;
  oval.addOval({0.0f, 0.0f, 20.0f, 10.0f});
  const VectorEditPathData data = vectorPathDataFromPath(oval, 20.0f, 10.0f);
  ASSERT_EQ(data.contours.size(), 1u);
  const auto& nodes = data.contours[0].nodes;
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_TRUE(data.contours[0].closed);
  EXPECT_EQ(nodes[0].anchor, glm::vec2(20.0f, 5.0f));
  // The usual circle factor 0.5522848 times the vertical radius of 5, as an offset from the anchor
  // (20, 5).
  EXPECT_NEAR(nodes[0].outControl.y, 0.5522848f * 5.0f, 1e-5f);
  for (const auto& node : nodes) EXPECT_EQ(node.mirrorMode, VectorHandleMirrorMode::AngleAndLength);
}

TEST(VectorPathOperationsTest, SplittingKeepsTheCurveAndPlacesTheNode) {
  VectorEditPathData line = openPath({{0, 0}, {10, 0}});
  EXPECT_EQ(splitVectorSegment(line, {0, 0}, 0.5f), (VectorNodeRef{0, 1}));
  EXPECT_EQ(line.contours[0].nodes[1].anchor, glm::vec2(5.0f, 0.0f));
  EXPECT_FALSE(line.contours[0].nodes[1].hasInControl);
  // A split at 0 would put the new node on top of the start. It is moved to 0.01 of the segment
  // instead, 0.1 of 10 units.
  VectorEditPathData clamped = openPath({{0, 0}, {10, 0}});
  splitVectorSegment(clamped, {0, 0}, 0.0f);
  EXPECT_NEAR(clamped.contours[0].nodes[1].anchor.x, 0.1f, 1e-6f);
  EXPECT_FALSE(splitVectorSegment(clamped, {0, 2}, 0.5f));  // the last node of an open contour

  // Halving the control polygon gives (0, 5), (5, 10), (10, 5), then (2.5, 7.5), (7.5, 7.5), and
  // last the node (5, 7.5). Its control points lie on one line, but their lengths relate as t to 1
  // - t, so only the angle is coupled, even here where both are 2.5 long.
  VectorEditPathData curve = vectorPathDataFromPathText("M0 0 C0 10 10 10 10 0", 10.0f, 10.0f);
  splitVectorSegment(curve, {0, 0}, 0.5f);
  const auto& mid = curve.contours[0].nodes[1];
  EXPECT_EQ(mid.anchor, glm::vec2(5.0f, 7.5f));
  EXPECT_EQ(mid.mirrorMode, VectorHandleMirrorMode::AngleOnly);
  EXPECT_EQ(textOf(curve), "M0 0C0 5 2.5 7.5 5 7.5C7.5 7.5 10 5 10 0");

  VectorEditPathData square = vectorPathDataFromPathText("M0 0 L10 0 L10 10 L0 10 Z", 10.0f, 10.0f);
  // Segment 3 runs from the last node back to node 0, so the new node goes to the end of the list
  // and the first node keeps its index.
  EXPECT_EQ(splitVectorSegment(square, {0, 3}, 0.5f), (VectorNodeRef{0, 4}));
  EXPECT_EQ(square.contours[0].nodes[4].anchor, glm::vec2(0.0f, 5.0f));
}

TEST(VectorPathOperationsTest, SmoothingAlignsTheControlPointsWithTheNeighbours) {
  VectorEditPathData data = openPath({{0, 0}, {10, 0}, {10, 10}});
  ASSERT_TRUE(toggleVectorNodeSmooth(data, {0, 1}));
  const auto& node = data.contours[0].nodes[1];
  // The control points follow the line between the neighbours (0, 0) and (10, 10) and are a third
  // of the 10 units to each neighbour long: 3.333 * 0.7071 = 2.357 on each axis.
  EXPECT_NEAR(node.inControl.x, -2.357f, 1e-3f);
  EXPECT_NEAR(node.inControl.y, -2.357f, 1e-3f);
  EXPECT_NEAR(node.outControl.x, 2.357f, 1e-3f);
  EXPECT_NEAR(node.outControl.y, 2.357f, 1e-3f);
  EXPECT_EQ(node.mirrorMode, VectorHandleMirrorMode::AngleAndLength);
  // A second toggle takes both control points away again but leaves the mirror mode as it was.
  ASSERT_TRUE(toggleVectorNodeSmooth(data, {0, 1}));
  EXPECT_FALSE(node.hasInControl || node.hasOutControl);
  EXPECT_EQ(node.mirrorMode, VectorHandleMirrorMode::AngleAndLength);
  ASSERT_TRUE(toggleVectorNodeSmooth(data, {0, 0}));  // the first node of an open contour
  EXPECT_FALSE(data.contours[0].nodes[0].hasInControl);
  EXPECT_NEAR(data.contours[0].nodes[0].outControl.x, 10.0f / 3.0f, 1e-5f);
  EXPECT_FALSE(toggleVectorNodeSmooth(data, {1, 0}));
}

TEST(VectorPathOperationsTest, MirrorModesCoupleTheInControlToTheOut) {
  VectorEditPathData data = openPath({{0, 0}});
  auto& node = data.contours[0].nodes[0];
  node.inControl = {-2, 0};
  node.outControl = {0, 4};
  node.hasInControl = node.hasOutControl = true;
  // Mode 2 turns the in control against the out control and keeps its length of 2. Mode 1, set
  // below, takes over the length of 4 as well. The out control leads in both.
  ASSERT_TRUE(setVectorNodeMirrorMode(data, {0, 0}, 2));
  EXPECT_EQ(node.inControl, glm::vec2(0.0f, -2.0f));
  ASSERT_TRUE(setVectorNodeMirrorMode(data, {0, 0}, 1));
  EXPECT_EQ(node.inControl, glm::vec2(0.0f, -4.0f));
}

TEST(VectorPathOperationsTest, DeletingNodesKeepsTwoAndRebasesControlPoints) {
  VectorEditPathData data = openPath({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  EXPECT_TRUE(deleteVectorNodes(data, {{0, 3}, {0, 1}}));
  ASSERT_EQ(data.contours[0].nodes.size(), 3u);
  EXPECT_EQ(data.contours[0].nodes[1].anchor, glm::vec2(2.0f, 0.0f));
  VectorEditPathData two = openPath({{0, 0}, {1, 0}});
  // A contour of two nodes is not cut down further, and the call reports that.
  EXPECT_FALSE(deleteVectorNodes(two, {{0, 0}}));
  // Control points of nodes 1 (deleted), 2 and 4 of a contour whose node 1
  // goes: the first is dropped, the others name nodes 1 and 3.
  const auto rebased = rebaseVectorControlPoints({{0, 1, 0}, {0, 2, 1}, {0, 4, 0}, {1, 4, 0}}, {{0, 1}});
  ASSERT_EQ(rebased.size(), 3u);
  EXPECT_EQ(rebased[0].node, 1);
  EXPECT_EQ(rebased[1].node, 3);
  EXPECT_EQ(rebased[2].node, 4);  // another contour keeps its index
}

TEST(VectorPathOperationsTest, MovingOneControlPointCouplesTheOtherByTheMirrorMode) {
  // outSide tells which control point was moved, and the opposite one is the one compared.
  struct Case {
    VectorHandleMirrorMode mode;
    bool outSide;
    glm::vec2 other;  // the opposite control point after the move
  };
  // The moved control point (13, 4) is sqrt(185) long, so this factor brings its reverse back to
  // the length of 5 that the other one had.
  const float keep = 5.0f / std::sqrt(185.0f);
  for (const Case& c : {Case{VectorHandleMirrorMode::AngleAndLength, true, {-13.0f, -4.0f}},
                        Case{VectorHandleMirrorMode::AngleOnly, true, {-13.0f * keep, -4.0f * keep}},
                        Case{VectorHandleMirrorMode::None, true, {-3.0f, -4.0f}},
                        Case{VectorHandleMirrorMode::AngleAndLength, false, {-13.0f, -4.0f}}}) {
    VectorPathNode node;
    node.mirrorMode = c.mode;
    node.hasInControl = node.hasOutControl = true;
    // The moved control point goes from (10, 0) to (13, 4); the other one
    // has length 5.
    (c.outSide ? node.outControl : node.inControl) = {13.0f, 4.0f};
    (c.outSide ? node.inControl : node.outControl) = {-3.0f, -4.0f};
    // The coupling reads the moved control point from the node, so the new value has to be stored
    // before the call.
    coupleVectorControlPoints(node, c.outSide);
    const glm::vec2 other = c.outSide ? node.inControl : node.outControl;
    EXPECT_NEAR(other.x, c.other.x, 1e-5f) << static_cast<int>(c.mode) << c.outSide;
    EXPECT_NEAR(other.y, c.other.y, 1e-5f) << static_cast<int>(c.mode) << c.outSide;
  }
}

TEST(VectorEditGizmosTest, ANodeIsMarkedWithItsNeighboursAlongTheContour) {
  struct Case {
    bool closed;
    std::int32_t contour;
    std::int32_t node;
    std::vector<bool> marked;
  };
  // A closed contour wraps round, so node 0 also marks node 3 and node 3 also marks node 0. An
  // open one stops at its ends. A node or contour index past the end marks nothing.
  for (const Case& c : {Case{false, 0, 3, {false, false, true, true}}, Case{false, 0, 0, {true, true, false, false}},
                        Case{true, 0, 0, {true, true, false, true}}, Case{true, 0, 3, {true, false, true, true}},
                        Case{true, 0, 4, {false, false, false, false}},
                        Case{true, 1, 0, {false, false, false, false}}}) {
    VectorEditPathData data = openPath({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    data.contours[0].closed = c.closed;
    // One list for the single contour, with a flag for each of its four nodes.
    VectorNodeMarks marks{std::vector<bool>(4, false)};
    markVectorNodeWithNeighbours(marks, data.contours, c.contour, c.node);
    EXPECT_EQ(marks[0], c.marked) << c.closed << " " << c.contour << " " << c.node;
  }
}

TEST(VectorSegmentHoverTest, TheNearestSegmentWithinReachIsFound) {
  // An open right angle (0,0)-(100,0)-(100,100), the same closed, and a
  // curve whose control points all lie right of x = 200; the screen is the
  // path space.
  VectorEditPathData open = openPath({{0, 0}, {100, 0}, {100, 100}});
  VectorEditPathData closed = open;
  closed.contours[0].closed = true;
  VectorEditPathData curve = openPath({{200, 0}, {200, 100}});
  curve.contours[0].nodes[0].hasOutControl = true;
  curve.contours[0].nodes[0].outControl = {50, 0};
  struct Case {
    const char* name;
    // The paths are held by reference, so they have to outlive the table.
    const VectorEditPathData& data;
    glm::vec2 pointer;
    std::int32_t startNode;  // -1: none within reach
    float distance;
  };
  const VectorEditTransforms screen;
  // The reach includes its limit: 20 is found, 20.01 is not. From (110, -10) both segments are
  // nearest at the corner (100, 0), sqrt(200) away, and the lower index wins. The closing segment
  // starts at node 2, and (40, 60) is 20 / sqrt(2) from that diagonal. At x = 179 the pointer is
  // 21 from the curve's box.
  for (const Case& c : {Case{"20 off the first", open, {50, 20}, 0, 20.0f}, Case{"beyond reach", open, {50, -20.01f}, -1, 0},
                        Case{"a tie goes to the first", open, {110, -10}, 0, std::sqrt(200.0f)},
                        Case{"no closing segment when open", open, {40, 60}, -1, 0},
                        Case{"the closing segment", closed, {40, 60}, 2, 20.0f / std::sqrt(2.0f)},
                        Case{"left of the curve's box", curve, {179, 50}, -1, 0},
                        Case{"on the curve", curve, {200, 0}, 0, 0.0f}}) {
    const VectorSegmentHit hit = findVectorSegmentUnderPointer(c.data, screen, c.pointer, 20.0f);
    EXPECT_EQ(hit.startNodeIndex, c.startNode) << c.name;
    if (c.startNode >= 0) {
      EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.name;
    }
  }
}

TEST(VectorSegmentHoverTest, TheHoveredPointAndTheMidpointHandleSitOnTheSegment) {
  // The second segment is only 0.0005 long, to check that a length near zero still gives a usable
  // position.
  VectorEditPathData data = openPath({{0, 0}, {100, 0}, {100, 0.0005f}});
  const VectorEditTransforms screen;
  VectorPathSegment line;
  VectorPathSegment tiny;
  ASSERT_TRUE(getVectorPathSegment(data, 0, 0, line));
  ASSERT_TRUE(getVectorPathSegment(data, 0, 1, tiny));
  struct Case {
    const VectorPathSegment& segment;
    glm::vec2 pointer;
    glm::vec2 point;
    float t;
  };
  // (130, 5) lies past the end, so t stops at 1. The pointer at (110, 0) is level with the start
  // of the tiny segment, which gives 0.
  for (const Case& c : {Case{line, {25, 10}, {25, 0}, 0.25f}, Case{line, {130, 5}, {100, 0}, 1.0f},
                        Case{tiny, {110, 0}, {100, 0}, 0.0f}}) {
    const VectorSegmentPoint at = projectPointerOntoVectorSegment(c.segment, screen, c.pointer, {});
    EXPECT_NEAR(at.point.x, c.point.x, 1e-4f);
    EXPECT_NEAR(at.point.y, c.point.y, 1e-4f);
    EXPECT_NEAR(at.t, c.t, 1e-5f);
  }
  // With true the handle takes the hovered position, here 0.25. With false, as below, it ignores
  // that and sits at t = 0.5.
  EXPECT_EQ(getVectorMidpointHandlePoint(line, screen, {{25, 0}, 0.25f}, true).t, 0.25f);
  // The middle of a curve bent by its start's control point (0, 40).
  data.contours[0].nodes[0].hasOutControl = true;
  data.contours[0].nodes[0].outControl = {0, 40};
  // The segment is read again to take in the new control point. The end has none, so its anchor
  // serves twice: x = (3 * 100 + 100) / 8 = 50 and y = 3 * 40 / 8 = 15.
  ASSERT_TRUE(getVectorPathSegment(data, 0, 0, line));
  const VectorSegmentPoint mid = getVectorMidpointHandlePoint(line, screen, {{25, 0}, 0.25f}, false);
  EXPECT_NEAR(mid.point.x, 50.0f, 1e-4f);
  EXPECT_NEAR(mid.point.y, 15.0f, 1e-4f);
  EXPECT_EQ(mid.t, 0.5f);
}

}  // namespace
}  // namespace qor::editor
