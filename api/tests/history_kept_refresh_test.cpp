// A step whose kept scene is taken anew once the passes after it changed no
// document (refreshKeptSnapshot) undoes and redoes to the same scenes as one
// that keeps the scene it was taken of: seeded walks of moves, resizes, new
// and destroyed graphics, graphics moved to another page or another place
// among their siblings, groups made and dissolved, undo steps, undos, redos,
// moves without a step and changes of the page titles (which no document
// holds), run side by side in two engines, one of them looking for a
// refresh after every pass whatever the kept copies take. Where assertions
// are compiled in, each refresh also checks that the document the step
// writes stays the one it was taken of, and that the order of the blocks
// told from the places that changed since the step is the whole order.
#include <gtest/gtest.h>

#include <algorithm>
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

  // Every graphic as the host reads it: whether it exists, where it stands,
  // how wide it is, and its parent's place among the pages (or that it is
  // not a page) and its own among its siblings.
  std::string state() {
    std::string text;
    for (const Block graphic : graphics) {
      if (!api->isValid(graphic)) {
        text += "gone;";
        continue;
      }
      text += std::to_string(api->getPositionX(graphic).value()) + "," + std::to_string(api->getWidth(graphic).value()) +
              "," + placeOf(graphic) + ";";
    }
    return text;
  }

  std::string placeOf(Block graphic) {
    const auto parent = api->getParent(graphic);
    if (!parent.hasValue()) return "-";
    const auto page = std::find(pages.begin(), pages.end(), parent.value());
    const auto siblings = api->getChildren(parent.value()).value();
    const auto at = std::find(siblings.begin(), siblings.end(), graphic) - siblings.begin();
    return (page == pages.end() ? std::string("g") : std::to_string(page - pages.begin())) + "/" + std::to_string(at);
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
    const unsigned kind = random() % 13;
    const std::size_t graphic = random() % refreshed.graphics.size();
    const std::size_t other = random() % refreshed.graphics.size();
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
        case 8:
          // To another page, or back to the front of its own.
          if (api.isValid(block)) (void)api.appendChild(side->pages[page], block);
          (void)api.addUndoStep();
          break;
        case 9:
          if (api.isValid(block)) (void)api.insertChild(api.getParent(block).value(), block, 0);
          (void)api.addUndoStep();
          break;
        case 10:
          // Two graphics of one page grouped (the group is a block no
          // graphic of the walk names), or a group dissolved.
          if (api.isValid(block) && api.isValid(side->graphics[other]) && graphic != other &&
              api.getParent(block).value() == api.getParent(side->graphics[other]).value()) {
            (void)api.group({block, side->graphics[other]});
          }
          (void)api.addUndoStep();
          break;
        case 11:
          if (api.isValid(block) && api.getParent(block).hasValue() &&
              std::find(side->pages.begin(), side->pages.end(), api.getParent(block).value()) == side->pages.end()) {
            (void)api.ungroup(api.getParent(block).value());
          }
          (void)api.addUndoStep();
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
