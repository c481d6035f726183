// Checks that the bundled Yoga library builds, links and computes flexbox
// layouts as expected.
#include <yoga/Yoga.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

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

// Engines lay out on several threads at once: Yoga's process-wide counters
// must neither lose updates nor mix one thread's layout pass with another's.
TEST(YogaThreads, ConcurrentPassesKeepCountsAndLayouts) {
  const int32_t nodesBefore = YGNodeGetInstanceCount();
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int round = 0; round < 2000; ++round) {
        NodePtr root(YGNodeNew());
        // Even widths: the quarters fall on whole pixels, which Yoga rounds to.
        const float width = 100.0f + 2.0f * static_cast<float>(t * 10 + round % 7);
        YGNodeStyleSetWidth(root.get(), width);
        YGNodeStyleSetHeight(root.get(), 50.0f);
        YGNodeStyleSetFlexDirection(root.get(), YGFlexDirectionRow);
        for (uint32_t i = 0; i < 4; ++i) {
          YGNodeRef child = YGNodeNew();
          YGNodeStyleSetFlexGrow(child, 1.0f);
          YGNodeInsertChild(root.get(), child, i);
        }
        YGNodeCalculateLayout(root.get(), YGUndefined, YGUndefined, YGDirectionLTR);
        // A second pass after a change re-lays out the dirty tree.
        YGNodeStyleSetWidth(root.get(), width * 2.0f);
        YGNodeCalculateLayout(root.get(), YGUndefined, YGUndefined, YGDirectionLTR);
        if (YGNodeLayoutGetWidth(YGNodeGetChild(root.get(), 3)) != width / 2.0f ||
            YGNodeLayoutGetLeft(YGNodeGetChild(root.get(), 3)) != width * 1.5f) {
          ++wrong[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  EXPECT_EQ(YGNodeGetInstanceCount(), nodesBefore);
}

}  // namespace
