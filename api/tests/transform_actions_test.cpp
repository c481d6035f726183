// The transform and arrange actions on the selected blocks.
#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <string>

#include "api/tests/geometry_test_support.h"
#include "engine/core/action_registry.h"

namespace qor::testing {
namespace {

// Runs the transform and arrange actions by key, as a caller of the registry would, and checks
// both the answer text and the resulting block geometry. A test places graphics on the page,
// selects some of them through the API, then passes JSON arguments to `run` and compares the
// returned "true" or "false". Selection persists within a test, so later calls act on what earlier
// ones selected and changed.
class TransformActionsTest : public GeometryTest {
 protected:
  std::string run(const std::string& key, const std::string& arguments) {
    std::string answer = "<none>";
    services().get<core::ActionRegistry>().runAction(
        key, arguments, [&](const std::string& result, const std::optional<std::string>&) { answer = result; });
    return answer;
  }
  float degrees(Block block) { return qor().getRotation(block).value() * 180.0f / std::numbers::pi_v<float>; }
};

TEST_F(TransformActionsTest, RotateTurnsEverySelectedBlockFromItsOwnAngle) {
  const Block a = graphicAt(page, 0.0f, 0.0f, 100.0f, 100.0f);
  const Block b = graphicAt(page, 200.0f, 0.0f, 100.0f, 100.0f);
  ASSERT_TRUE(qor().setRotation(b, 30.0f * std::numbers::pi_v<float> / 180.0f).hasValue());
  ASSERT_TRUE(qor().setSelected(a, true).hasValue());
  ASSERT_TRUE(qor().setSelected(b, true).hasValue());
  EXPECT_EQ(run("rotate", R"({"degrees":90})"), "true");
  EXPECT_NEAR(degrees(a), 90.0f, 1e-3);
  EXPECT_NEAR(degrees(b), 120.0f, 1e-3);
  // Absolute replaces the angles, so 90 and 120 both become 45. The array form below is relative
  // again: 45 + 15 = 60.
  EXPECT_EQ(run("rotate", R"({"degrees":45,"absolute":true})"), "true");
  EXPECT_NEAR(degrees(a), 45.0f, 1e-3);
  EXPECT_NEAR(degrees(b), 45.0f, 1e-3);
  EXPECT_EQ(run("rotate", "[15]"), "true");
  EXPECT_NEAR(degrees(b), 60.0f, 1e-3);
}

TEST_F(TransformActionsTest, RotateRecordsOneUndoStep) {
  const Block a = graphicAt(page, 0.0f, 0.0f, 100.0f, 100.0f);
  ASSERT_TRUE(qor().setSelected(a, true).hasValue());
  // Records the unrotated state, so that a single undo has 0 degrees to return to.
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  EXPECT_EQ(run("rotate", R"({"degrees":90})"), "true");
  qor().update();
  EXPECT_TRUE(qor().canUndo().value());
  ASSERT_TRUE(qor().undo().hasValue());
  qor().update();
  EXPECT_NEAR(degrees(a), 0.0f, 1e-3);
  ASSERT_TRUE(qor().redo().hasValue());
  qor().update();
  EXPECT_NEAR(degrees(a), 90.0f, 1e-3);
}

TEST_F(TransformActionsTest, NothingSelectedReportsFalse) {
  graphicAt(page, 0.0f, 0.0f, 100.0f, 100.0f);
  // One argument object serves all five keys.
  for (const char* key : {"rotate", "resize", "flip.horizontal", "align.horizontal", "matchSize"}) {
    EXPECT_EQ(run(key, R"({"degrees":90,"alignment":"Left","reference":1})"), "false") << key;
  }
}

TEST_F(TransformActionsTest, ResizeTransformAndMatchSize) {
  const Block a = graphicAt(page, 0.0f, 0.0f, 100.0f, 50.0f);
  const Block b = graphicAt(page, 0.0f, 0.0f, 10.0f, 10.0f);
  ASSERT_TRUE(qor().setSelected(a, true).hasValue());
  EXPECT_EQ(run("resize", R"({"dw":10})"), "true");
  EXPECT_FLOAT_EQ(qor().getWidth(a).value(), 110.0f);
  EXPECT_FLOAT_EQ(qor().getHeight(a).value(), 50.0f);
  // With a scale present, `dw` adds nothing: 110 * 2 = 220, not 230 or 240.
  EXPECT_EQ(run("resize", R"({"dw":10,"scale":2})"), "true");
  EXPECT_FLOAT_EQ(qor().getWidth(a).value(), 220.0f);
  // `b` is not selected here and is reached by its id alone. The second entry has no id, yet the
  // call still answers true.
  const std::string moveB = R"({"blocks":[{"id":)" + std::to_string(b) + R"(,"x":10},{"x":5}],"commit":false})";
  EXPECT_EQ(run("transform", moveB), "true");
  EXPECT_FLOAT_EQ(qor().getPositionX(b).value(), 10.0f);
  EXPECT_EQ(run("transform", "{}"), "false");
  ASSERT_TRUE(qor().setSelected(b, true).hasValue());
  EXPECT_EQ(run("matchSize", R"({"reference":)" + std::to_string(a) + R"(,"axis":"width"})"), "true");
  EXPECT_FLOAT_EQ(qor().getWidth(b).value(), 220.0f);
  EXPECT_FLOAT_EQ(qor().getHeight(b).value(), 10.0f);
  // Both blocks are selected by now, so false comes from the arguments: "Width" is refused where
  // "width" worked.
  EXPECT_EQ(run("matchSize", R"({"reference":)" + std::to_string(a) + R"(,"axis":"Width"})"), "false");
  EXPECT_EQ(run("align.horizontal", R"({"alignment":"center"})"), "false");
}

}  // namespace
}  // namespace qor::testing
