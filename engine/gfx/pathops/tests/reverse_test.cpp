/*
 * Holds reversedPath against paths written out by hand, contour by contour and point by point.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/core/path.h"
#include "engine/gfx/pathops/reverse.h"

namespace qor::gfx {
namespace {

TEST(PathReverse, ContoursComeLastFirstEachTracedBackwards) {
  Path path;
  path.moveTo({0, 0});
  path.lineTo({10, 0});
  path.cubicTo({20, 0}, {30, 10}, {30, 20});
  path.moveTo({50, 50});
  path.quadTo({60, 40}, {70, 50});
  path.conicTo({80, 60}, {70, 70}, 0.5f);
  path.close();
  path.setFillRule(FillRule::EvenOdd);

  Path expected;
  // The closed contour restarts at its last drawn point, 70,70, so close() runs from 50,50 to
  // 70,70: the old closing edge backwards.
  expected.moveTo({70, 70});
  expected.conicTo({80, 60}, {70, 50}, 0.5f);
  expected.quadTo({60, 40}, {50, 50});
  expected.close();
  expected.moveTo({30, 20});
  // The two control points swap along with the ends.
  expected.cubicTo({30, 10}, {20, 0}, {10, 0});
  expected.lineTo({0, 0});
  expected.setFillRule(FillRule::EvenOdd);
  EXPECT_EQ(reversedPath(path), expected);
  // Twice reversed is the path itself.
  EXPECT_EQ(reversedPath(reversedPath(path)), path);
}

TEST(PathReverse, LoneMovesAndEmptyPaths) {
  Path lone;
  lone.moveTo({5, 5});
  // Leaves 5,5 as a contour without segments, which is kept as a bare move and comes last.
  lone.moveTo({0, 0});
  lone.lineTo({1, 1});
  Path expected;
  expected.moveTo({1, 1});
  expected.lineTo({0, 0});
  expected.moveTo({5, 5});
  EXPECT_EQ(reversedPath(lone), expected);
  EXPECT_TRUE(reversedPath(Path()).isEmpty());
}

}  // namespace
}  // namespace qor::gfx
