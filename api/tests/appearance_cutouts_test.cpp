// Cut-outs from path data and from boolean operations over cut-out blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/designblocks/blocks/shapes/cutout_paths.h"
#include "engine/gfx/svg/path.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// The tests build cut-outs through the facade, then read the components from the registry, so
// stored path text, frame and offset are compared as they are kept. Tests that combine cut-outs
// first call update() once the inputs are placed.
class AppearanceCutoutsTest : public AppearanceTest {
 protected:
  // Counts blocks by type, so comparing the number before and after a failing call shows whether a
  // half-made cut-out was left behind.
  std::size_t cutoutCount() { return qor().findByType("//velmar.qor/cutout").value().size(); }
  // Hands out a reference into the registry; callers read it at once and do not keep it while more
  // cut-outs are made.
  const db::Cutout& cutoutOf(Block block) { return reg().get<db::Cutout>(toEntity(block)); }
  // Parses the stored text again, so the result is in the path's own coordinates, without the
  // position of the block. The text must parse, or value() has nothing to return.
  gfx::Rect pathBounds(Block block) { return gfx::parseSvgPathData(cutoutOf(block).path).value().bounds(); }
  // Order is left, top, width, height. The block needs a Position component: a cut-out fresh from
  // createCutoutFromPath has none until a position is set, while results of an operation carry
  // one.
  std::array<float, 4> placement(Block block) {
    const auto& position = reg().get<layout::Position>(toEntity(block));
    const auto& size = reg().get<layout::Size>(toEntity(block));
    return {position.left.value, position.top.value, size.width.value, size.height.value};
  }
  // A laid-out cut-out on the page whose path data fills its frame.
  Block placedCutout(const std::string& path, float x, float y, float w, float h, float offset = 0.0f) {
    const Block block = qor().createCutoutFromPath(path).value();
    EXPECT_TRUE(qor().appendChild(page, block).hasValue());
    EXPECT_TRUE(qor().setPositionX(block, x).hasValue());
    EXPECT_TRUE(qor().setPositionY(block, y).hasValue());
    // The frame replaces the size that was taken from the path, so the outline is scaled to it: a
    // path from 0 to 1 in a frame 100 wide counts as 100 wide.
    EXPECT_TRUE(qor().setWidth(block, w).hasValue());
    EXPECT_TRUE(qor().setHeight(block, h).hasValue());
    reg().patch<db::Cutout>(toEntity(block), [&](db::Cutout& c) { c.offset = offset; });
    return block;
  }
};

// The size is the extent of the path, not its largest coordinate: from 10 to 20 gives 10 in both
// directions. Blank text is accepted and gives a block of size zero.
TEST_F(AppearanceCutoutsTest, FromPathKeepsTheTextAndSizesTheBlock) {
  struct Case {
    const char* path;
    float width, height;
  };
  const Case cases[] = {{"M10 10 L20 20 Z", 10.0f, 10.0f}, {"", 0.0f, 0.0f}, {"   ", 0.0f, 0.0f}};
  for (const Case& c : cases) {
    const auto created = qor().createCutoutFromPath(c.path);
    ASSERT_TRUE(created.hasValue()) << c.path;
    const Block block = created.value();
    // The text is stored as passed in, so the three blanks must come back as three blanks, neither
    // trimmed nor rewritten.
    EXPECT_EQ(cutoutOf(block).path, c.path);
    EXPECT_FALSE(qor().hasParent(block).value());
    EXPECT_FLOAT_EQ(reg().get<layout::Size>(toEntity(block)).width.value, c.width);
    EXPECT_FLOAT_EQ(reg().get<layout::Size>(toEntity(block)).height.value, c.height);
    // The path's start at 10, 10 is not turned into a position; the block has no Position
    // component at this point.
    EXPECT_FALSE(reg().allOf<layout::Position>(toEntity(block)));
  }
}

TEST_F(AppearanceCutoutsTest, UnparsablePathLeavesNoBlock) {
  const std::size_t before = cutoutCount();
  // In order: a command without its coordinates, a line before any move, a number beyond the float
  // range (about 3.4e38), and text that is no path at all.
  for (const char* text : {"M10 10 L", "L 5 5", "M 0 0 L 1e39 0", "hello"}) {
    EXPECT_EQ(errorIdOf(qor().createCutoutFromPath(text)), "BLOCK.SVG_PATH_PARSE_FAILED") << text;
  }
  EXPECT_EQ(cutoutCount(), before);
}

TEST_F(AppearanceCutoutsTest, OperationChecksItsBlocks) {
  const Block cutout = placedCutout("M0 0 L10 0 L10 10 Z", 0.0f, 0.0f, 10.0f, 10.0f);
  const Block other = graphic();
  qor().update();
  // Counted after the valid cut-out exists, so the closing comparison covers just what the failing
  // calls might add.
  const std::size_t before = cutoutCount();
  struct Case {
    const char* name;
    std::vector<Block> blocks;
    std::string id;
    Block named;  // the "id" parameter, 0 for none
  };
  // The number of blocks is tested first, then the blocks in list order, and the first failure
  // decides. The last row shows this: the graphic stands before the unknown id, so the graphic is
  // what gets reported.
  const Case cases[] = {
      {"none", {}, "BLOCK.OP_NEEDS_TWO_BLOCKS", 0},
      {"one", {cutout}, "BLOCK.OP_NEEDS_TWO_BLOCKS", 0},
      {"invalid id", {cutout, kNeverIssued}, "BLOCK.UNKNOWN", 0},
      {"graphic", {cutout, other}, "BLOCK.NOT_A_CUTOUT_BLOCK", other},
      {"graphic first", {other, kNeverIssued}, "BLOCK.NOT_A_CUTOUT_BLOCK", other},
  };
  for (const Case& c : cases) {
    const auto result = qor().createCutoutFromOperation(c.blocks, types::CutoutOperation::Union);
    EXPECT_EQ(errorIdOf(result), c.id) << c.name;
    // error() may be read only on a failed result; the second condition keeps an unexpected
    // success from breaking the loop after the comparison above has already reported it.
    if (c.named != 0 && !result.hasValue()) {
      EXPECT_EQ(intParam(result.error(), "id"), static_cast<std::int64_t>(c.named)) << c.name;
    }
  }
  EXPECT_EQ(cutoutCount(), before);
}

TEST_F(AppearanceCutoutsTest, OperationsCombinePlacedOutlines) {
  // Two 100 x 100 squares, the second 50 to the right.
  const Block a = placedCutout("M0 0 L100 0 L100 100 L0 100 Z", 10.0f, 20.0f, 100.0f, 100.0f);
  // A unit square in a frame of 100 x 100 must act like the first square, which shows that
  // outlines are combined after scaling to their frames.
  const Block b = placedCutout("M0 0 L1 0 L1 1 L0 1 Z", 60.0f, 20.0f, 100.0f, 100.0f);
  // The first input alone is made dashed, so a dashed result shows that the type is taken from the
  // first block of the list.
  reg().patch<db::Cutout>(toEntity(a), [](db::Cutout& c) { c.type = types::CutoutType::Dashed; });
  qor().update();
  struct Case {
    types::CutoutOperation op;
    std::array<float, 4> placed;  // x, y, width, height
  };
  // Along x the squares cover 10 to 110 and 60 to 160. Difference keeps 10 to 60, intersection 60
  // to 110, and the other rows span 10 to 160, which is 150 wide. Bounds cannot tell Union from
  // XOR, hence the point tests after the loop.
  const Case cases[] = {
      {types::CutoutOperation::Difference, {10.0f, 20.0f, 50.0f, 100.0f}},
      {types::CutoutOperation::Intersection, {60.0f, 20.0f, 50.0f, 100.0f}},
      {types::CutoutOperation::Union, {10.0f, 20.0f, 150.0f, 100.0f}},
      {types::CutoutOperation::XOR, {10.0f, 20.0f, 150.0f, 100.0f}},
      {static_cast<types::CutoutOperation>(9), {10.0f, 20.0f, 150.0f, 100.0f}},
  };
  for (const Case& c : cases) {
    const auto result = qor().createCutoutFromOperation({a, b}, c.op);
    ASSERT_TRUE(result.hasValue()) << static_cast<int>(c.op) << " " << errorIdOf(result);
    const Block block = result.value();
    const auto placed = placement(block);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(placed[i], c.placed[i], 0.01f) << static_cast<int>(c.op) << " " << i;
    // The result's path starts at zero again and its place on the page moves into Position: the
    // intersection sits at x = 60 while its path runs from 0 to 50.
    EXPECT_NEAR(pathBounds(block).left, 0.0f, 0.01f);
    EXPECT_NEAR(pathBounds(block).width(), c.placed[2], 0.01f);
    EXPECT_EQ(cutoutOf(block).type, types::CutoutType::Dashed);
    // The offset of the inputs is already part of the combined outline; carrying it over as well
    // would apply it twice.
    EXPECT_FLOAT_EQ(cutoutOf(block).offset, 0.0f);
    EXPECT_FALSE(qor().hasParent(block).value());
  }
  // XOR leaves the shared middle out; union fills it.
  const Block xorBlock = qor().createCutoutFromOperation({a, b}, types::CutoutOperation::XOR).value();
  const gfx::Path xorPath = gfx::parseSvgPathData(cutoutOf(xorBlock).path).value();
  // The path is relative to the result's corner at 10, 20. So 75, 50 is page point 85, 70 inside
  // the overlap, and 25, 50 is page point 35, 70 inside the first square alone.
  EXPECT_FALSE(xorPath.contains({75.0f, 50.0f}));
  EXPECT_TRUE(xorPath.contains({25.0f, 50.0f}));
  // The operation makes a new block and leaves its inputs alive.
  EXPECT_TRUE(qor().isValid(a));
  EXPECT_TRUE(qor().isValid(b));
}

TEST_F(AppearanceCutoutsTest, OffsetsRotationAndFlatInputs) {
  // Offsets grow and shrink the inputs before they are combined.
  const Block grown = placedCutout("M0 0 L10 0 L10 10 L0 10 Z", 0.0f, 0.0f, 100.0f, 100.0f, 5.0f);
  const Block shrunk = placedCutout("M0 0 L10 0 L10 10 L0 10 Z", 200.0f, 0.0f, 100.0f, 100.0f, -5.0f);
  // A quarter turn about the frame's origin: 100 x 50 becomes 50 x 100 left of x = 400.
  const Block turned = placedCutout("M0 0 L10 0 L10 10 L0 10 Z", 400.0f, 0.0f, 100.0f, 50.0f);
  // A horizontal line has no height to scale: it must not divide by zero.
  const Block flat = placedCutout("M0 0 L10 0", 600.0f, 0.0f, 100.0f, 100.0f);
  qor().update();
  // A quarter turn takes a frame point (x, y) to (-y, x). The height of 50 then reaches from 400
  // back to 350, and the width of 100 runs downwards.
  reg().emplaceOrReplace<scene::EulerRotation>(toEntity(turned), scene::EulerRotation{{0.0f, 0.0f, float(M_PI / 2)}});
  const auto placedOf = [&](std::vector<Block> blocks) {
    return placement(qor().createCutoutFromOperation(blocks, types::CutoutOperation::Union).value());
  };
  const auto both = placedOf({grown, shrunk});
  // The grown square covers -5 to 105 and the shrunk one 205 to 295, so together they are 300
  // wide. The height of 110 comes from the grown square alone.
  EXPECT_NEAR(both[0], -5.0f, 0.05f);
  EXPECT_NEAR(both[2], 300.0f, 0.05f);  // -5 to 295
  EXPECT_NEAR(both[3], 110.0f, 0.05f);
  // Listing the same block twice satisfies the minimum of two blocks, and a union with itself
  // leaves the outline as it is, so the rotated frame can be measured on its own.
  const auto rotated = placedOf({turned, turned});
  EXPECT_NEAR(rotated[0], 350.0f, 0.05f);
  EXPECT_NEAR(rotated[2], 50.0f, 0.05f);
  EXPECT_NEAR(rotated[3], 100.0f, 0.05f);
  const auto withFlat = qor().createCutoutFromOperation({grown, flat}, types::CutoutOperation::Union);
  ASSERT_TRUE(withFlat.hasValue());
  // A division by the zero height would surface here as infinity or NaN. The path text is parsed
  // again below for the same reason.
  for (const float value : placement(withFlat.value())) EXPECT_TRUE(std::isfinite(value));
  EXPECT_TRUE(gfx::parseSvgPathData(cutoutOf(withFlat.value()).path).hasValue());
}

TEST_F(AppearanceCutoutsTest, UnparsableInputIsAnEmptyOutline) {
  const Block a = placedCutout("M0 0 L10 0 L10 10 L0 10 Z", 0.0f, 0.0f, 100.0f, 100.0f);
  const Block broken = placedCutout("M0 0 L10 0 L10 10 L0 10 Z", 50.0f, 0.0f, 100.0f, 100.0f);
  qor().update();
  // The bad text is written straight into the component, because createCutoutFromPath would refuse
  // it.
  reg().patch<db::Cutout>(toEntity(broken), [](db::Cutout& c) { c.path = "M0 0 L"; });
  const auto unionPlaced = placement(qor().createCutoutFromOperation({a, broken}, types::CutoutOperation::Union).value());
  // Had the broken block still counted as a square from 50 to 150, the union would be 150 wide;
  // 100 shows that it adds nothing.
  EXPECT_NEAR(unionPlaced[2], 100.0f, 0.01f);
  // Subtracting from an empty outline succeeds with an empty path instead of failing.
  const Block difference = qor().createCutoutFromOperation({broken, a}, types::CutoutOperation::Difference).value();
  EXPECT_EQ(cutoutOf(difference).path, "");
}

}  // namespace
}  // namespace qor::testing::appearance
