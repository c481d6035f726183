// A step whose kept scene is taken anew once the passes after it changed no
// document (refreshKeptSnapshot) undoes and redoes to the same scenes as one
// that keeps the scene it was taken of: seeded walks of moves, resizes, new
// and destroyed graphics, undo steps, undos, redos, moves without a step and
// changes of the page titles (which no document holds), run side by side in
// two engines, one of
// them looking for a refresh after every pass whatever the kept copies take.
// Where assertions are compiled in, each refresh also checks that the
// document the step writes stays the one it was taken of.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "engine/history/deferred_snapshots.h"

namespace qor::testing {
namespace {

// One engine of the walk: its scene's pages and every graphic made on them.
struct Side {
  explicit Side(bool refreshes) : refreshes(refreshes) {
    const Block scene = api->createScene(types::SceneLayout::Free).value();
    for (int p = 0; p < 6; ++p) {
      const Block page = api->create("//velmar.qor/page").value();
      EXPECT_TRUE(api->setWidth(page, 200.0f + 10.0f * float(p)).hasValue());
      EXPECT_TRUE(api->setHeight(page, 150.0f).hasValue());
      EXPECT_TRUE(api->appendChild(scene, page).hasValue());
      pages.push_back(page);
      for (int i = 0; i < 2; ++i) addGraphic(page);
    }
    update();
    EXPECT_TRUE(api->addUndoStep().hasValue());
    update();
  }

  void addGraphic(Block page) {
    const Block graphic = api->create("//velmar.qor/graphic").value();
    EXPECT_TRUE(api->setWidth(graphic, 20.0f).hasValue());
    EXPECT_TRUE(api->setHeight(graphic, 20.0f).hasValue());
    EXPECT_TRUE(api->appendChild(page, graphic).hasValue());
    graphics.push_back(graphic);
  }

  // Two passes; the refreshing side looks for a refresh after each.
  void update() {
    for (int i = 0; i < 2; ++i) {
      api->update();
      if (refreshes) editor::refreshKeptSnapshot(servicesOf(*api), {.refreshBytesPerEntity = 0, .refreshBytes = 0});
    }
  }

  // Every graphic as the host reads it: whether it exists, where it stands
  // and how wide it is.
  std::string state() {
    std::string text;
    for (const Block graphic : graphics) {
      if (!api->isValid(graphic)) {
        text += "gone;";
        continue;
      }
      text += std::to_string(api->getPositionX(graphic).value()) + "," + std::to_string(api->getWidth(graphic).value()) +
              ";";
    }
    return text;
  }

  std::unique_ptr<QOR> api = makeFacade();
  bool refreshes;
  std::vector<Block> pages;
  std::vector<Block> graphics;
};

class HistoryKeptRefreshTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(HistoryKeptRefreshTest, RefreshedStepsUndoAndRedoToTheScenesOfStepsKeptAsTaken) {
  const unsigned seed = GetParam();
  std::mt19937 random(seed);
  Side refreshed(true);
  Side kept(false);
  bool titled = true;
  for (int op = 0; op < 80; ++op) {
    const unsigned kind = random() % 9;
    const std::size_t graphic = random() % refreshed.graphics.size();
    const std::size_t page = random() % refreshed.pages.size();
    const float value = float(random() % 100);
    for (Side* side : {&refreshed, &kept}) {
      QOR& api = *side->api;
      const Block block = side->graphics[graphic];
      switch (kind) {
        case 0:
        case 1:
          if (api.isValid(block)) (void)api.setPositionX(block, value);
          (void)api.addUndoStep();
          break;
        case 2:
          if (api.isValid(block)) (void)api.setWidth(block, 10.0f + value);
          (void)api.addUndoStep();
          break;
        case 3:
          side->addGraphic(side->pages[page]);
          (void)api.addUndoStep();
          break;
        case 4:
          if (api.isValid(block)) (void)api.destroy(block);
          (void)api.addUndoStep();
          break;
        case 5:
          (void)api.setSettingBool("page/title/showPageTitleTemplate", !titled);
          break;
        case 6:
          (void)api.undo();
          break;
        case 7:
          (void)api.redo();
          break;
        default:
          // An edit the host takes no step of: the current step's document
          // is no longer the scene's, and an undo and a redo come back to
          // the step without it.
          if (api.isValid(block)) (void)api.setPositionX(block, value + 0.5f);
          side->update();
          (void)api.undo();
          side->update();
          (void)api.redo();
          break;
      }
      side->update();
    }
    if (kind == 5) titled = !titled;
    ASSERT_EQ(refreshed.state(), kept.state()) << "seed " << seed << ", op " << op << " (kind " << kind << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, HistoryKeptRefreshTest, ::testing::Range(1u, 13u));

}  // namespace
}  // namespace qor::testing
