// Boolean combination of blocks through the facade: the verdict, the
// combined outline, the lead block's look, place and timing, and the inputs
// that are refused before anything is created.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/gfx/svg/path.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"
#include "engine/scene/scene_actions.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// The area enclosed by a path of straight closed contours (shoelace sum).
double lineArea(const gfx::Path& path) {
  // Holds twice the signed area. For a 40 by 30 rectangle starting at the origin the four edges
  // add 0, 1200, 1200 and 0, and half of 2400 is 1200. Contours wound the opposite way subtract,
  // which is how holes are taken out.
  double area = 0.0;
  const auto points = path.points();
  // Index of the next unread point, so `point - 1` is where the pen stands. `start` keeps the
  // first point of the current contour for Close.
  std::size_t point = 0;
  std::size_t start = 0;
  for (const gfx::PathVerb verb : path.verbs()) {
    switch (verb) {
      case gfx::PathVerb::Move: start = point; ++point; break;
      case gfx::PathVerb::Line: {
        // Relies on a Move having come first; otherwise there would be no previous point to read.
        const auto a = points[point - 1];
        const auto b = points[point];
        area += double(a.x) * b.y - double(b.x) * a.y;
        ++point;
        break;
      }
      case gfx::PathVerb::Close: {
        // Close consumes no point of its own but still contributes the edge back to the contour's
        // start. That edge adds zero if the path already returned there.
        const auto a = points[point - 1];
        const auto b = points[start];
        area += double(a.x) * b.y - double(b.x) * a.y;
        break;
      }
      // Measuring a curve by its end points would give a wrong area, so it fails the test instead
      // of returning a plausible number.
      default: ADD_FAILURE() << "curve in a combined rectangle outline"; return 0.0;
    }
  }
  // The sign only reflects the winding direction, which the tests don't care about.
  return std::fabs(area) / 2.0;
}

class AppearanceCombineTest : public AppearanceTest {
 protected:
  // A graphic block with a rectangle shape and a solid red-channel fill.
  Block rect(Block parent, float x, float y, float w, float h, float red) {
    const Block block = graphic(parent);
    // EXPECT is used throughout this helper because the ASSERT macros can only be used in
    // functions that return void.
    EXPECT_TRUE(qor().setShape(block, qor().createShape("rect").value()).hasValue());
    EXPECT_TRUE(qor().setFill(block, qor().createFill("color").value()).hasValue());
    EXPECT_TRUE(qor().setFillSolidColor(block, red, 0.0f, 0.0f, 1.0f).hasValue());
    EXPECT_TRUE(qor().setPositionX(block, x).hasValue());
    EXPECT_TRUE(qor().setPositionY(block, y).hasValue());
    EXPECT_TRUE(qor().setWidth(block, w).hasValue());
    EXPECT_TRUE(qor().setHeight(block, h).hasValue());
    return block;
  }
  Block rect(float x, float y, float w, float h, float red) { return rect(page, x, y, w, h, red); }

  std::size_t countOf(const std::string& type) { return qor().findByType(type).value().size(); }

  // The result's vector path data parsed back.
  gfx::Path pathOf(Block graphic) {
    // The path data belongs to the shape block attached to the graphic, not to the graphic itself.
    const Block shape = qor().getShape(graphic).value();
    return gfx::parseSvgPathData(reg().get<db::VectorPath>(toEntity(shape)).path).value();
  }
  // The inputs differ only in red, so this one channel tells which of them gave the result its
  // look.
  float redOf(Block block) { return qor().getFillSolidColor(block).value()[0]; }
  float positionOf(Block block, bool y) {
    const auto& position = reg().get<layout::Position>(toEntity(block));
    return y ? position.top.value : position.left.value;
  }
  float sizeOf(Block block, bool height) {
    const auto& size = reg().get<layout::Size>(toEntity(block));
    return height ? size.height.value : size.width.value;
  }
};

TEST_F(AppearanceCombineTest, IsCombinableAnswersWithoutErrors) {
  const Block secondPage = detached("//velmar.qor/page");
  // Attaches the second page to the same scene, so that the "two pages" case fails over the
  // differing pages and not over a page outside the scene.
  scene::SceneActions::addPageToScene(scene(), toEntity(sceneId), toEntity(secondPage));
  const Block a = graphic();
  const Block b = graphic();
  const Block other = graphic(secondPage);
  const Block fill = detached("//velmar.qor/fill/color");
  struct Case {
    const char* name;
    std::vector<Block> blocks;
    bool combinable;
  };
  // An unusable id gives false here, not an error. A repeated block counts as two entries: {a} is
  // refused while {a, a} passes.
  const Case cases[] = {
      {"one block", {a}, false},
      {"a page", {a, page}, false},
      {"a fill", {a, fill}, false},
      {"two pages", {a, other}, false},
      {"invalid id", {a, kNeverIssued}, false},
      {"two graphics", {a, b}, true},
      {"one graphic twice", {a, a}, true},
  };
  for (const Case& c : cases) {
    const auto result = qor().isCombinable(c.blocks);
    ASSERT_TRUE(result.hasValue()) << c.name;
    EXPECT_EQ(result.value(), c.combinable) << c.name;
  }
  // combine() explains what isCombinable() only answers with false, and the reason names the
  // offending block. An unknown id keeps its own error instead of becoming a failed precondition.
  const auto reason = qor().combine({a, fill}, types::BooleanOperation::Union);
  EXPECT_EQ(errorIdOf(reason), "BLOCK.OPERATION_PRECONDITION_FAILED");
  EXPECT_EQ(stringParam(reason.error(), "reason"), "Block " + std::to_string(fill) + " is not of a combinable type.");
  EXPECT_EQ(errorIdOf(qor().combine({a, kNeverIssued}, types::BooleanOperation::Union)), "BLOCK.UNKNOWN");
}

TEST_F(AppearanceCombineTest, DifferenceAndUnionOfTwoRectangles) {
  struct Case {
    types::BooleanOperation op;
    double area;
    float left, width;
    float red;  // the lead block's colour
  };
  // `a` spans x from 10 to 110 and `b` from 60 to 160, both 100 high. The difference leaves 10 to
  // 60, the intersection 60 to 110 and the union 10 to 160. XOR leaves 10 to 60 and 110 to 160: an
  // area of 100 by 100 inside bounds 150 wide. The value 7 is no named operation here and is
  // expected to act as a union.
  const Case cases[] = {
      {types::BooleanOperation::Difference, 50.0 * 100.0, 10.0f, 50.0f, 0.25f},
      {types::BooleanOperation::Intersection, 50.0 * 100.0, 60.0f, 50.0f, 0.25f},
      {types::BooleanOperation::Union, 150.0 * 100.0, 10.0f, 150.0f, 0.75f},
      {types::BooleanOperation::XOR, 100.0 * 100.0, 10.0f, 150.0f, 0.75f},
      {static_cast<types::BooleanOperation>(7), 150.0 * 100.0, 10.0f, 150.0f, 0.75f},
  };
  for (const Case& c : cases) {
    const Block before = graphic();  // keeps the inputs from index 0
    const Block a = rect(10.0f, 20.0f, 100.0f, 100.0f, 0.25f);
    const Block b = rect(60.0f, 20.0f, 100.0f, 100.0f, 0.75f);
    // Runs after the last geometry change and before combine(), an order that every successful
    // combination in this suite keeps.
    qor().update();
    // The blocks are passed in reverse of their creation order, yet the difference must still be
    // `a` minus `b`. The order of the list therefore does not choose the lead.
    const auto combined = qor().combine({b, a}, c.op);
    ASSERT_TRUE(combined.hasValue()) << static_cast<int>(c.op) << " " << errorIdOf(combined);
    const Block result = combined.value();
    EXPECT_NEAR(lineArea(pathOf(result)), c.area, 0.5) << static_cast<int>(c.op);
    // The path is stored relative to the result's own corner, so its bounds start at zero and the
    // place on the page is carried by the position alone.
    EXPECT_FLOAT_EQ(pathOf(result).bounds().left, 0.0f);
    EXPECT_FLOAT_EQ(pathOf(result).bounds().top, 0.0f);
    EXPECT_NEAR(positionOf(result, false), c.left, 0.01f);
    EXPECT_NEAR(positionOf(result, true), 20.0f, 0.01f);
    EXPECT_NEAR(sizeOf(result, false), c.width, 0.01f);
    EXPECT_NEAR(sizeOf(result, true), 100.0f, 0.01f);
    EXPECT_FLOAT_EQ(redOf(result), c.red);
    EXPECT_FALSE(qor().isValid(a));
    EXPECT_FALSE(qor().isValid(b));
    // The result stands where the lead block stood: right after `before`.
    const auto children = qor().getChildren(page).value();
    // Two children mean that both inputs have left the page and exactly one block took their
    // place.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], before);
    EXPECT_EQ(children[1], result);
    // Empties the page for the next operation, which again expects to find just two children.
    ASSERT_TRUE(qor().destroy(before).hasValue());
    ASSERT_TRUE(qor().destroy(result).hasValue());
  }
}

TEST_F(AppearanceCombineTest, AlwaysOnTopLeadsAndTimeSpansAllInputs) {
  const Block a = rect(0.0f, 0.0f, 100.0f, 100.0f, 0.25f);
  const Block b = rect(50.0f, 0.0f, 100.0f, 100.0f, 0.75f);
  db::CommonDesignBlockProps props;
  // Starts from the block's existing properties, if it has them, so that only the flag changes.
  if (const auto* own = reg().tryGet<db::CommonDesignBlockProps>(toEntity(b))) props = *own;
  // In the previous test the earlier block led a difference. The flag overrides that, so the later
  // block `b` leads here.
  props.alwaysOnTop = true;
  reg().emplaceOrReplace<db::CommonDesignBlockProps>(toEntity(b), props);
  // `a` runs from 1 to 3 and `b` from 3 to 7. The result must cover both, so it starts at 1 and
  // lasts 6, although the lead block alone would give 3 and 4.
  reg().emplaceOrReplace<db::TimeOffset>(toEntity(a), db::TimeOffset{1.0});
  reg().emplaceOrReplace<db::Duration>(toEntity(a), db::Duration{2.0});
  reg().emplaceOrReplace<db::TimeOffset>(toEntity(b), db::TimeOffset{3.0});
  reg().emplaceOrReplace<db::Duration>(toEntity(b), db::Duration{4.0});
  reg().emplaceOrReplace<types::Opacity>(toEntity(b), types::Opacity{0.5f});
  qor().update();
  const Block result = qor().combine({a, b}, types::BooleanOperation::Difference).value();
  // B leads: B minus A.
  EXPECT_NEAR(positionOf(result, false), 100.0f, 0.01f);
  EXPECT_FLOAT_EQ(redOf(result), 0.75f);
  EXPECT_FLOAT_EQ(reg().get<types::Opacity>(toEntity(result)).value, 0.5f);
  EXPECT_DOUBLE_EQ(reg().get<db::TimeOffset>(toEntity(result)).value, 1.0);
  EXPECT_DOUBLE_EQ(reg().get<db::Duration>(toEntity(result)).value, 6.0);
}

TEST_F(AppearanceCombineTest, OneBlockListedTwiceGivesAVectorPathCopy) {
  const Block a = rect(5.0f, 6.0f, 40.0f, 30.0f, 0.5f);
  qor().update();
  // The union of a block with itself keeps its area of 1200 and its position. The input is still
  // consumed, and being listed twice must not make its removal fail.
  const Block result = qor().combine({a, a}, types::BooleanOperation::Union).value();
  EXPECT_NEAR(lineArea(pathOf(result)), 40.0 * 30.0, 0.5);
  EXPECT_NEAR(positionOf(result, false), 5.0f, 0.01f);
  EXPECT_FALSE(qor().isValid(a));
}

TEST_F(AppearanceCombineTest, RefusalsCreateNothing) {
  const Block a = rect(0.0f, 0.0f, 100.0f, 100.0f, 0.25f);
  // Has exactly the same rectangle as `a`, so the difference is empty whichever of the two leads.
  const Block b = rect(0.0f, 0.0f, 100.0f, 100.0f, 0.75f);
  // A block inside a stack on the page: the stack is its container, and
  // the walk below the stack does not meet `a`.
  const Block stack = createBlockIn("//velmar.qor/stack", page);
  const Block inside = graphic(stack);
  // Pageless blocks without a parent.
  const Block loose = detached("//velmar.qor/graphic");
  const Block looseToo = detached("//velmar.qor/graphic");
  qor().update();
  // Counted after all the setup, so each case below can be compared with the same totals.
  const std::size_t graphics = countOf("graphic");
  const std::size_t shapes = countOf("//velmar.qor/shape/vector_path");
  struct Case {
    const char* name;
    std::vector<Block> blocks;
    types::BooleanOperation op;
    std::string id;
    std::string reason;
  };
  const Case cases[] = {
      {"covered difference", {a, b}, types::BooleanOperation::Difference, "BLOCK.RESULT_EMPTY_SHAPE", ""},
      {"input outside the container", {inside, a}, types::BooleanOperation::Union,
       "BLOCK.OPERATION_PRECONDITION_FAILED", "Blocks must be inside the same container."},
      {"parentless first block", {loose, looseToo}, types::BooleanOperation::Union,
       "BLOCK.OPERATION_PRECONDITION_FAILED", "Blocks must be attached to a parent."},
  };
  for (const Case& c : cases) {
    const auto result = qor().combine(c.blocks, c.op);
    EXPECT_EQ(errorIdOf(result), c.id) << c.name;
    // An empty reason in the table means there is none to check. The second condition is needed
    // because the EXPECT above does not stop the test, and a result that succeeded has no error to
    // read.
    if (!c.reason.empty() && !result.hasValue()) {
      EXPECT_EQ(stringParam(result.error(), "reason"), c.reason) << c.name;
    }
    EXPECT_EQ(countOf("graphic"), graphics) << c.name;
    EXPECT_EQ(countOf("//velmar.qor/shape/vector_path"), shapes) << c.name;
    // The inputs must survive a refusal, and `a` is used again by the next case.
    for (const Block block : c.blocks) EXPECT_TRUE(qor().isValid(block)) << c.name;
  }
}

}  // namespace
}  // namespace qor::testing::appearance
