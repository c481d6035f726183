// Checks that the bundled Yoga library builds, links and computes flexbox
// layouts as expected.
#include <yoga/Yoga.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct NodeFree {
  void operator()(YGNodeRef node) const { YGNodeFreeRecursive(node); }
};
using NodePtr = std::unique_ptr<YGNode, NodeFree>;

struct Frame {
  float left;
  float top;
  float width;
  float height;
};

Frame frameOf(YGNodeRef node) {
  return {YGNodeLayoutGetLeft(node), YGNodeLayoutGetTop(node), YGNodeLayoutGetWidth(node),
          YGNodeLayoutGetHeight(node)};
}

void expectFrame(YGNodeRef node, Frame expected) {
  const Frame got = frameOf(node);
  EXPECT_FLOAT_EQ(got.left, expected.left);
  EXPECT_FLOAT_EQ(got.top, expected.top);
  EXPECT_FLOAT_EQ(got.width, expected.width);
  EXPECT_FLOAT_EQ(got.height, expected.height);
}

TEST(YogaLayout, RowSplitsFreeSpaceBetweenGrowingChildren) {
  NodePtr root(YGNodeNew());
  YGNodeStyleSetFlexDirection(root.get(), YGFlexDirectionRow);
  YGNodeStyleSetWidth(root.get(), 300);
  YGNodeStyleSetHeight(root.get(), 100);

  // The children are owned by the root from insertion on.
  YGNodeRef first = YGNodeNew();
  YGNodeRef second = YGNodeNew();
  YGNodeStyleSetFlexGrow(first, 1);
  YGNodeStyleSetFlexGrow(second, 1);
  YGNodeInsertChild(root.get(), first, 0);
  YGNodeInsertChild(root.get(), second, 1);

  YGNodeCalculateLayout(root.get(), YGUndefined, YGUndefined, YGDirectionLTR);

  ASSERT_EQ(YGNodeGetChildCount(root.get()), 2u);
  expectFrame(root.get(), {0, 0, 300, 100});
  expectFrame(first, {0, 0, 150, 100});
  expectFrame(second, {150, 0, 150, 100});
}

TEST(YogaLayout, ColumnAppliesPaddingAndMargins) {
  NodePtr root(YGNodeNew());
  YGNodeStyleSetFlexDirection(root.get(), YGFlexDirectionColumn);
  YGNodeStyleSetWidth(root.get(), 200);
  YGNodeStyleSetHeight(root.get(), 300);
  YGNodeStyleSetPadding(root.get(), YGEdgeAll, 10);

  // Fixed height, margin on every side, width stretched across the column.
  YGNodeRef header = YGNodeNew();
  YGNodeStyleSetHeight(header, 50);
  YGNodeStyleSetMargin(header, YGEdgeAll, 5);
  // Takes the remaining height; a left margin only narrows it.
  YGNodeRef body = YGNodeNew();
  YGNodeStyleSetFlexGrow(body, 1);
  YGNodeStyleSetMargin(body, YGEdgeLeft, 20);
  YGNodeInsertChild(root.get(), header, 0);
  YGNodeInsertChild(root.get(), body, 1);

  YGNodeCalculateLayout(root.get(), YGUndefined, YGUndefined, YGDirectionLTR);

  // Content box: x 10..190, y 10..290.
  expectFrame(header, {15, 15, 170, 50});
  expectFrame(body, {30, 70, 160, 220});
}

}  // namespace
