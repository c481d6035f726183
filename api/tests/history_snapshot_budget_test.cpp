// Undo steps whose documents are written because their kept copies outgrew
// the budget (all of them, all but the newest few, none more) undo and redo
// to the same scenes as steps whose documents are still deferred, in the
// same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "engine/ecs/registry.h"
#include "engine/history/deferred_snapshots.h"

namespace qor::testing {
namespace {

struct BudgetCase {
  const char* name;
  editor::DeferredSnapshotBudget budget;
  // The most deferred snapshots the budget leaves.
  std::size_t keptAtMost;
};

class HistorySnapshotBudgetTest : public FacadeTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(HistorySnapshotBudgetTest, WrittenAndDeferredStepsUndoAndRedoToTheirScenes) {
  const Block page = createSceneWithPage().second;
  const Block block = createBlockIn("//velmar.qor/graphic", page);
  ASSERT_TRUE(qor().setWidth(block, 10.0f).hasValue());
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  // After the scene's own first snapshot (no block yet), the block's first
  // step, then 8 more.
  std::vector<float> xs{0.0f};
  for (int i = 1; i <= 8; ++i) {
    xs.push_back(float(7 * i));
    ASSERT_TRUE(qor().setPositionX(block, xs.back()).hasValue());
    ASSERT_TRUE(qor().addUndoStep().hasValue());
    qor().update();
  }
  // The engine's own budget may have written the oldest already.
  auto& kept = scene().registry;
  const std::size_t before = kept.keptStates();
  ASSERT_GT(before, 3u);
  ASSERT_LE(before, xs.size() + 1);
  editor::keepDeferredSnapshotsInBudget(services(), GetParam().budget);
  EXPECT_EQ(kept.keptStates(), std::min(before, GetParam().keptAtMost));

  // Back to the block's first step, then forward to the last.
  for (std::size_t i = xs.size() - 1; i > 0; --i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(qor().undo().hasValue());
    qor().update();
    const auto x = qor().getPositionX(block);
    ASSERT_TRUE(x.hasValue()) << x.error().getMessage();
    EXPECT_FLOAT_EQ(*x, xs[i - 1]);
  }
  for (std::size_t i = 1; i < xs.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(qor().redo().hasValue());
    qor().update();
    const auto x = qor().getPositionX(block);
    ASSERT_TRUE(x.hasValue()) << x.error().getMessage();
    EXPECT_FLOAT_EQ(*x, xs[i]);
  }
  EXPECT_FALSE(*qor().canRedo());
}

// A save reads the scene: the kept scenes of the deferred steps get no
// copies of it, so that a save does not push steps out of their budget.
TEST_F(FacadeTest, ASaveCopiesNothingForTheDeferredSteps) {
  const auto [sceneBlock, page] = createSceneWithPage();
  std::vector<Block> blocks;
  for (int i = 0; i < 20; ++i) blocks.push_back(createBlockIn("//velmar.qor/graphic", page));
  qor().update();
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(qor().setPositionX(blocks[i], float(7 * i)).hasValue());
    ASSERT_TRUE(qor().addUndoStep().hasValue());
    qor().update();
  }
  auto& kept = scene().registry;
  const std::size_t states = kept.keptStates();
  const std::size_t bytes = kept.keptBytes();
  ASSERT_GT(states, 0u);
  std::optional<QORResult<std::string>> saved;
  SaveToStringOptions options;
  options.allowedResourceSchemes = {"blob", "bundle", "file", "http", "https"};
  qor().saveSceneToString(sceneBlock, [&](QORResult<std::string> text) { saved = std::move(text); }, options);
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(saved->hasValue()) << saved->error().getMessage();
  EXPECT_EQ(kept.keptBytes(), bytes);
  EXPECT_EQ(kept.keptStates(), states);
}

INSTANTIATE_TEST_SUITE_P(Budgets, HistorySnapshotBudgetTest,
                         ::testing::Values(BudgetCase{"Unbounded", {std::size_t{1} << 30, std::size_t{1} << 20, 1000}, 1000},
                                           BudgetCase{"ThreeSnapshots", {std::size_t{1} << 30, std::size_t{1} << 20, 3}, 3},
                                           BudgetCase{"NoMemory", {0, std::size_t{1} << 20, 1000}, 0},
                                           BudgetCase{"NoBytesPerEntity", {std::size_t{1} << 30, 0, 1000}, 0}),
                         [](const ::testing::TestParamInfo<BudgetCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace qor::testing
