// The built-in history, nudge and selection actions in an engine: what they
// change, what they report and the undo steps they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/action_test_support.h"
#include "engine/types/enums.h"

namespace qor::testing::appearance {
namespace {

using EditorActionsEngineTest = ActionTest;

// Runs built-in actions by key with JSON arguments and compares the reported text with the change
// in the scene. "true" and "false" tell whether something changed, while "null" carries no such
// information. Tests set the selection first, since nudge and split act on it, and use undo steps
// with updates between them to see what history keeps. Malformed arguments are passed as well, and
// are reported rather than raised as errors.
TEST_F(EditorActionsEngineTest, NudgeMovesTheSelectionByItsDesignUnitStepWithOneUndoStep) {
  const Block a = graphic();
  const Block b = graphic();
  ASSERT_TRUE(qor().setDesignUnit(sceneId, types::DesignUnit::Millimeter).hasValue());
  ASSERT_TRUE(qor().setSelected(a, true).hasValue());
  ASSERT_TRUE(qor().setSelected(b, true).hasValue());
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  const float before = x(a);

  EXPECT_EQ(run("nudge", R"({"dx": 3})"), "true");
  EXPECT_NEAR(x(a) - before, 3.0f * 25.4f / 300.0f, 1e-4f);
  EXPECT_NEAR(x(b) - before, 3.0f * 25.4f / 300.0f, 1e-4f);
  qor().update();
  ASSERT_TRUE(qor().undo().hasValue());
  qor().update();
  EXPECT_NEAR(x(a), before, 1e-4f) << "one step undoes the whole nudge";

  struct Case {
    const char* arguments;
    const char* reported;
  };
  for (const Case& c : {Case{R"({"dx": 0, "dy": 0})", "false"}, Case{R"([3])", "false"}, Case{"not json", "false"},
                        Case{R"([3, 4])", "true"}, Case{R"([{"dx": 3, "dy": 4}])", "true"}}) {
    EXPECT_EQ(run("nudge", c.arguments), c.reported) << c.arguments;
  }
  qor().setEditMode("Crop", "");
  EXPECT_EQ(run("nudge", R"({"dx": 1})"), "false") << "only in the transform mode";
}

// The second round updates after the page is widened and the first does not, yet both must give
// 0.25 * 400 + 1 = 101. Using the width from the last layout would give 0.25 * 200 + 1 = 51 in the
// first round.
TEST_F(EditorActionsEngineTest, NudgeMovesAPercentPositionByTheParentAsLaidOutNow) {
  // A percent position becomes design units of the parent's width when it
  // moves: the width the parent has now, also when it changed just before.
  std::vector<float> moved;
  for (const bool settled : {false, true}) {
    const Block block = graphic();
    ASSERT_TRUE(qor().setWidth(page, 200.0f).hasValue());
    ASSERT_TRUE(qor().setPositionXMode(block, PositionMode::Percent).hasValue());
    ASSERT_TRUE(qor().setPositionX(block, 0.25f).hasValue());
    ASSERT_TRUE(qor().setSelected(block, true).hasValue());
    qor().update();
    ASSERT_TRUE(qor().setWidth(page, 400.0f).hasValue());
    if (settled) qor().update();
    EXPECT_EQ(run("nudge", R"({"dx": 1})"), "true");
    moved.push_back(x(block));
    // Deselected so that the next round's nudge moves only its own block.
    ASSERT_TRUE(qor().setSelected(block, false).hasValue());
  }
  EXPECT_NEAR(moved[0], moved[1], 1e-3f);
  EXPECT_NEAR(moved[1], 0.25f * 400.0f + 1.0f, 1e-3f);
}

TEST_F(EditorActionsEngineTest, SelectReplacesTheSelectionAndReportsWhetherItChanged) {
  const Block a = graphic();
  const Block b = graphic();
  const Block c = graphic();
  ASSERT_TRUE(qor().setSelected(c, true).hasValue());
  // The "x" between the ids is not a number and is skipped; the valid ids around it are still
  // selected.
  const std::string ids = R"({"ids": [)" + std::to_string(a) + R"(, "x", )" + std::to_string(b) + "]}";
  EXPECT_EQ(run("select", ids), "true");
  // The expected list is in ascending id order, hence min and max instead of the order of
  // creation. Block `c` is gone, which shows that the selection was replaced and not extended.
  EXPECT_EQ(qor().findAllSelected(), (std::vector<Block>{std::min(a, b), std::max(a, b)}));
  EXPECT_EQ(run("select", ids), "false");
  EXPECT_EQ(run("select.byType", R"({"type": "//velmar.qor/page"})"), "true");
  EXPECT_EQ(qor().findAllSelected(), std::vector<Block>{page});
  EXPECT_EQ(run("selection.all", ""), "true");
  EXPECT_EQ(qor().findAllSelected().size(), 3u);
  // A value that is not a list selects nothing. The action still reports "true" because the three
  // selected blocks were dropped.
  EXPECT_EQ(run("select", R"({"ids": 5})"), "true");
  EXPECT_TRUE(qor().findAllSelected().empty());
  for (const char* key : {"secondaryAction", "drag.begin", "drag.end"}) EXPECT_EQ(run(key, "{"), "null") << key;
}

TEST_F(EditorActionsEngineTest, SplitCutsEverySelectedBlockAtTheTime) {
  const Block a = graphic();
  const Block b = graphic();
  ASSERT_TRUE(qor().setDuration(a, 4.0).hasValue());
  ASSERT_TRUE(qor().setDuration(b, 2.0).hasValue());
  ASSERT_TRUE(qor().setSelected(a, true).hasValue());
  ASSERT_TRUE(qor().setSelected(b, true).hasValue());
  const std::size_t children = qor().getChildren(page).value().size();
  // At time 3 the block of 4 seconds is cut and keeps the first 3, with one new child for the
  // rest. The block of 2 seconds has already ended and is left alone, and one successful split is
  // enough for "true".
  EXPECT_EQ(run("selection.split", R"({"time": 3})"), "true") << "the first block is split";
  EXPECT_EQ(qor().getChildren(page).value().size(), children + 1) << "the second is too short";
  EXPECT_DOUBLE_EQ(qor().getDuration(a).value(), 3.0);
  EXPECT_DOUBLE_EQ(qor().getDuration(b).value(), 2.0);
  // The time is read from "time" only, so another key leaves the action without one and nothing is
  // split.
  EXPECT_EQ(run("selection.split", R"({"at": 1})"), "false");
}

TEST_F(EditorActionsEngineTest, HistoryActionsAreEnabledWhileAStepIsAvailable) {
  auto& actions = services().get<core::ActionRegistry>();
  EXPECT_FALSE(actions.get("history.undo")->isEnabled());
  // A disabled undo reports "null" just like one that runs, so isEnabled is the way to tell
  // whether a step exists.
  EXPECT_EQ(run("history.undo", ""), "null");
  const Block block = graphic();
  ASSERT_TRUE(qor().setPositionX(block, 40.0f).hasValue());
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  EXPECT_TRUE(actions.get("history.undo")->isEnabled());
  EXPECT_EQ(run("history.undo", ""), "null");
  // The update after each history action comes before the enabled state or the position is read.
  qor().update();
  EXPECT_TRUE(actions.get("history.redo")->isEnabled());
  EXPECT_EQ(run("history.redo", ""), "null");
  qor().update();
  EXPECT_EQ(x(block), 40.0f);
}

}  // namespace
}  // namespace qor::testing::appearance
