#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/gfx/pathops/contour_trace.h"
#include "engine/gfx/core/path_flatten.h"

namespace qor::gfx {
namespace {

// A surface of w x h content pixels plus the margin ring, with the content
// pixels listed as drawn.
struct Raster {
  int w, h;
  std::vector<std::uint8_t> px;
  Raster(int cw, int ch) : w(cw + 2), h(ch + 2), px(std::size_t(w) * h * 4, 0) {}
  void draw(int x, int y, std::uint8_t alpha = 255) {
    std::uint8_t* p = &px[(std::size_t(y + 1) * w + (x + 1)) * 4];
    p[0] = p[1] = p[2] = 0;
    p[3] = alpha;
  }
  void fill(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) draw(x, y);
  }
  Pixmap pixmap() const { return Pixmap(ImageInfo::makeN32Premul(w, h), px.data(), std::size_t(w) * 4); }
};

double area(const Path& p) {
  double a = 0;
  for (const auto& poly : flattenPath(p, 0.01f)) a += signedArea(poly);
  return std::abs(a);
}
int contours(const Path& p) { return int(flattenPath(p, 0.01f).size()); }

TEST(ContourTraceTest, EmptyTinyAndFullSurfaces) {
  Raster empty(6, 6);
  EXPECT_TRUE(traceRasterContour(empty.pixmap(), 2)->isEmpty());
  Raster none(0, 0);
  EXPECT_TRUE(traceRasterContour(none.pixmap(), 2)->isEmpty());
  Raster full(5, 4);
  full.fill(0, 0, 5, 4);
  const Path rect = *traceRasterContour(full.pixmap(), 2);
  Rect r;
  ASSERT_TRUE(rect.isRect(&r));
  EXPECT_EQ(r, (Rect{0, 0, 5, 4}));
  // Entirely drawn but translucent: traced like any drawing.
  Raster soft(5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) soft.draw(x, y, 128);
  // The cut-corner polygon (0.5, 0), (5, 0.5), (4.5, 4), (0, 3.5).
  EXPECT_NEAR(area(*traceRasterContour(soft.pixmap(), 2)), 16, 1e-3);
}

TEST(ContourTraceTest, SmallShapesAreDropped) {
  Raster one(8, 8);
  one.draw(3, 3);
  EXPECT_TRUE(traceRasterContour(one.pixmap(), 2)->isEmpty());
  Raster two(8, 8);
  two.fill(3, 3, 5, 4);
  EXPECT_TRUE(traceRasterContour(two.pixmap(), 2)->isEmpty());
  Raster block(8, 8);
  block.fill(3, 3, 5, 5);
  EXPECT_FALSE(traceRasterContour(block.pixmap(), 2)->isEmpty());
}

TEST(ContourTraceTest, RectangleBecomesItsCutCornerPolygon) {
  Raster r(12, 10);
  r.fill(2, 3, 8, 7);  // w 6, h 4 at (2, 3)
  const Path p = *traceRasterContour(r.pixmap(), 2);
  EXPECT_EQ(contours(p), 1);
  const glm::vec2 corners[] = {{2.5f, 3}, {8, 3.5f}, {7.5f, 7}, {2, 6.5f}};
  for (glm::vec2 c : corners) {
    EXPECT_TRUE(std::any_of(p.points().begin(), p.points().end(),
                            [&](glm::vec2 q) { return std::abs(q.x - c.x) < 1e-3f && std::abs(q.y - c.y) < 1e-3f; }))
        << c.x << "," << c.y;
  }
  EXPECT_EQ(p.points().size(), 4u);
  EXPECT_NEAR(area(p), 19.5, 1e-3);  // the polygon above
}

TEST(ContourTraceTest, RingsKeepTheirHoles) {
  Raster ring(14, 14);
  ring.fill(2, 2, 12, 12);
  for (int y = 5; y < 9; ++y)
    for (int x = 5; x < 9; ++x) ring.px[(std::size_t(y + 1) * ring.w + x + 1) * 4 + 3] = 0;
  const Path p = *traceRasterContour(ring.pixmap(), 2);
  EXPECT_EQ(contours(p), 2);
  EXPECT_FALSE(p.contains({7, 7}));
  EXPECT_TRUE(p.contains({3, 7}));
  // Outer polygon 90.5 (cut corners of 10 x 10) minus the hole's 12.5.
  EXPECT_NEAR(area(p), 78, 1e-3);
}

TEST(ContourTraceTest, DiagonalTouchingPixelsJoin) {
  Raster r(10, 10);
  r.fill(2, 2, 4, 4);
  r.fill(4, 4, 6, 6);  // touches the first block at a corner
  EXPECT_EQ(contours(*traceRasterContour(r.pixmap(), 2)), 1);
}

TEST(ContourTraceTest, FittedCurvesStayNearTheSamples) {
  // A disc: every sample lies within sqrt(2) of the fitted outline, so
  // the traced area is close to the disc's.
  Raster disc(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if ((x + 0.5 - 20) * (x + 0.5 - 20) + (y + 0.5 - 20) * (y + 0.5 - 20) <= 15 * 15) disc.draw(x, y);
  const Path p = *traceRasterContour(disc.pixmap(), 2);
  EXPECT_EQ(contours(p), 1);
  EXPECT_NEAR(area(p), 3.14159 * 225, 25);
  const Rect b = p.bounds();
  EXPECT_NEAR(b.width(), 30, 1.5);
}

}  // namespace
}  // namespace qor::gfx
