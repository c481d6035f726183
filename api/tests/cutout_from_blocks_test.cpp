// Cut-outs from the outlines of other blocks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "api/tests/ready_resource.h"
#include "engine/designblocks/blocks/shapes/cutout_block.h"
#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/svg/path.h"
#include "engine/model/layout/layout_components.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/resources/resource_registry.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// Traces blocks into a new cut-out and checks its place, size, area and path against shapes whose
// geometry is known. Blocks are laid out by an update first, then handed to the facade, and the
// result is read from the registry without another update, so creation itself has to write the
// path, position and size. The path is in the cut-out's own coordinates, starting at (0, 0), while
// the placement tells where that origin lies. Expected areas come from plain formulas, with
// tolerances for the curves the tracing approximates.
class CutoutFromBlocksTest : public AppearanceTest {
 protected:
  std::size_t cutoutCount() { return qor().findByType("//velmar.qor/cutout").value().size(); }
  // Parses the stored path text back into geometry; value() requires that the text is valid path
  // data.
  gfx::Path outlineOf(Block block) {
    return gfx::parseSvgPathData(reg().get<db::Cutout>(toEntity(block)).path).value();
  }
  // The order is left, top, width, height, so tests that care only about the size read elements 2
  // and 3.
  std::array<float, 4> placement(Block block) {
    const auto& position = reg().get<layout::Position>(toEntity(block));
    const auto& size = reg().get<layout::Size>(toEntity(block));
    return {position.left.value, position.top.value, size.width.value, size.height.value};
  }
  // Simplifying first merges overlapping contours, so shared area is not added twice. The signed
  // areas are summed before taking the absolute value, so contours running the opposite way, such
  // as holes, are subtracted and the overall direction does not matter.
  double areaOf(const gfx::Path& path) {
    double area = 0;
    for (const auto& polygon : gfx::flattenPath(*gfx::simplifyPath(path), 0.01f)) area += gfx::signedArea(polygon);
    return std::abs(area);
  }
  // A graphic block with a shape of `shapeType`, placed on the page.
  Block shaped(const std::string& shapeType, float x, float y, float w, float h) {
    const Block block = graphic();
    EXPECT_TRUE(qor().setShape(block, qor().createShape(shapeType).value()).hasValue());
    EXPECT_TRUE(qor().setPositionX(block, x).hasValue());
    EXPECT_TRUE(qor().setPositionY(block, y).hasValue());
    EXPECT_TRUE(qor().setWidth(block, w).hasValue());
    EXPECT_TRUE(qor().setHeight(block, h).hasValue());
    return block;
  }
  // Uses a contour tolerance of 2 and a curve tolerance of 4. A failure is recorded with its error
  // id and gives block 0, and the test goes on.
  Block cutout(const std::vector<Block>& blocks) {
    const auto result = qor().createCutoutFromBlocks(blocks, 2.0f, 4.0f, true);
    EXPECT_TRUE(result.hasValue()) << errorIdOf(result);
    return result.hasValue() ? result.value() : 0;
  }
};

TEST_F(CutoutFromBlocksTest, TheOutlineIsTheUnionPlacedOverTheBlocks) {
  // Two 100 x 100 squares overlapping by half, and an ellipse beside them.
  const Block a = shaped("//velmar.qor/shape/rect", 10, 20, 100, 100);
  const Block b = shaped("//velmar.qor/shape/rect", 60, 20, 100, 100);
  const Block c = shaped("//velmar.qor/shape/ellipse", 200, 20, 40, 100);
  qor().update();
  const std::size_t before = cutoutCount();

  const Block block = cutout({a, b, c});
  EXPECT_EQ(cutoutCount(), before + 1);
  // The new cut-out is not attached to the page or to the parent of its sources; the caller has to
  // append it.
  EXPECT_FALSE(qor().hasParent(block).value());
  const auto placed = placement(block);
  // The blocks reach from x = 10 to 200 + 40 = 240 and from y = 20 to 120, which gives 230 x 100.
  const std::array<float, 4> expected = {10, 20, 230, 100};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(placed[i], expected[i], 0.05f) << i;
  const gfx::Path outline = outlineOf(block);
  EXPECT_NEAR(outline.bounds().left, 0.0f, 0.05f);
  EXPECT_NEAR(outline.bounds().top, 0.0f, 0.05f);
  // The overlap counts once; the ellipse is pi / 4 of its box.
  EXPECT_NEAR(areaOf(outline), 150.0 * 100.0 + M_PI * 20.0 * 50.0, 60.0);
  // Points are relative to the placement at (10, 20): this one is (85, 70) on the page, inside the
  // overlap, which must be filled and not cut out as a hole.
  EXPECT_TRUE(outline.contains({75.0f, 50.0f}));
  EXPECT_FALSE(outline.contains({170.0f, 50.0f}));  // the gap between the squares and the ellipse
  EXPECT_FALSE(outline.contains({191.0f, 2.0f}));   // a corner of the ellipse's box
  // The listed blocks are left as they were.
  EXPECT_TRUE(qor().isValid(a) && qor().isValid(b) && qor().isValid(c));
}

TEST_F(CutoutFromBlocksTest, GroupsAreExpandedCutoutsLeftOutAndRotationApplied) {
  const Block a = shaped("//velmar.qor/shape/rect", 0, 0, 100, 40);
  const Block b = shaped("//velmar.qor/shape/rect", 0, 100, 100, 40);
  // Much larger than the other blocks, so including it by mistake would show at once as a size of
  // 500.
  const Block existing = qor().createCutoutFromPath("M0 0 L500 0 L500 500 Z").value();
  ASSERT_TRUE(qor().appendChild(page, existing).hasValue());
  const Block grouped = qor().group({a, b}).value();
  qor().update();
  const auto viaGroup = placement(cutout({grouped, existing}));
  EXPECT_NEAR(viaGroup[2], 100.0f, 0.05f);  // the big cut-out added nothing
  // From the top of the first rectangle at 0 to the bottom of the second at 140, which only fits
  // if both members of the group are traced.
  EXPECT_NEAR(viaGroup[3], 140.0f, 0.05f);
  // The area is 8000, not the 14000 of the group's box: the space between the members stays empty.
  EXPECT_NEAR(areaOf(outlineOf(cutout({grouped}))), 2 * 100.0 * 40.0, 1.0);

  const Block turned = shaped("//velmar.qor/shape/rect", 300, 300, 100, 40);
  // A quarter turn swaps the sides, so 100 x 40 must come out as 40 x 100.
  ASSERT_TRUE(qor().setRotation(turned, float(M_PI / 2)).hasValue());
  qor().update();
  const auto placed = placement(cutout({turned}));
  EXPECT_NEAR(placed[2], 40.0f, 0.05f);
  EXPECT_NEAR(placed[3], 100.0f, 0.05f);
}

TEST_F(CutoutFromBlocksTest, AnSvgImageFillGivesItsDrawnShapesStretchedOverTheFrame) {
  // A 100 x 50 document whose left half holds a circle.
  const std::string svg =
      R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50"><circle cx="25" cy="25" r="25"/></svg>)~";
  // Registered as ready before the fill refers to it, so the block does not count as still
  // loading, which would refuse the cut-out.
  putReadyResource(services().get<resource::ResourceRegistry>(), "mem://circle.svg", svg, types::MimeType::ImageSvg);

  const Block block = shaped("//velmar.qor/shape/rect", 10, 10, 200, 100);
  const Block fill = qor().createFill("image").value();
  ASSERT_TRUE(qor().setString(fill, "fill/image/imageFileURI", "mem://circle.svg").hasValue());
  ASSERT_TRUE(qor().setFill(block, fill).hasValue());
  qor().update();
  const Block cut = cutout({block});
  const auto placed = placement(cut);
  // The 100 x 50 document is stretched over 200 x 100, a factor of 2. The circle's radius grows
  // from 25 to 50, and its box starts at the frame's corner and is 100 wide.
  const std::array<float, 4> expected = {10, 10, 100, 100};  // the circle, not the frame
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(placed[i], expected[i], 0.5f) << i;
  EXPECT_NEAR(areaOf(outlineOf(cut)), M_PI * 50.0 * 50.0, 40.0);
}

TEST_F(CutoutFromBlocksTest, RefusalsCreateNothing) {
  const Block square = shaped("//velmar.qor/shape/rect", 0, 0, 10, 10);
  const Block loading = shaped("//velmar.qor/shape/rect", 0, 0, 10, 10);
  ASSERT_TRUE(qor().setState(loading, BlockStatePending{0.5f}).hasValue());
  const Block onlyCutout = qor().createCutoutFromPath("M0 0 L1 1 Z").value();
  const Block bare = graphic();  // no shape: nothing in its data outlines it
  qor().update();
  // Counted after `onlyCutout` exists, so that the comparison at the end sees only what the
  // refused calls might have added.
  const std::size_t before = cutoutCount();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<Block> blocks;
    float contour, curveFit;
    std::string id;
  };
  // Each case breaks one condition and keeps the rest valid. In the mixed lists the good square
  // does not save the call: one pending or destroyed block refuses the whole of it.
  const Case cases[] = {
      {"NaN contour tolerance", {square}, kNaN, 4, "BLOCK.THRESHOLD_NOT_FINITE"},
      {"infinite curve tolerance", {square}, 2, kInf, "BLOCK.THRESHOLD_NOT_FINITE"},
      {"no blocks", {}, 2, 4, "BLOCK.CUTOUT_NO_BLOCK_SELECTED"},
      {"only cut-outs", {onlyCutout}, 2, 4, "BLOCK.CUTOUT_NO_BLOCK_SELECTED"},
      {"a pending block", {square, loading}, 2, 4, "BLOCK.SOME_ELEMENTS_NOT_LOADED"},
      {"a destroyed block", {square, destroyedBlock()}, 2, 4, "BLOCK.UNKNOWN"},
      {"an id never issued", {kNeverIssued}, 2, 4, "BLOCK.UNKNOWN"},
      // A block without shape or fill draws nothing to trace.
      {"nothing with an outline", {bare}, 2, 4, "BLOCK.RESULT_EMPTY_SHAPE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorIdOf(qor().createCutoutFromBlocks(c.blocks, c.contour, c.curveFit, true)), c.id) << c.name;
  }
  EXPECT_EQ(cutoutCount(), before);
}

}  // namespace
}  // namespace qor::testing::appearance
