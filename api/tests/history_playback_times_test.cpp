// Every block keeps its playback time across an undo or a redo, whichever
// way the step comes back: seeded walks of playback times set (with a step
// and without), moves, new and destroyed graphics, undo steps, undos and
// redos, run side by side in two engines, one bringing its steps back from
// their kept scenes (which read again only the blocks that differ and give
// back the times of those alone), the other loading every step's document
// (every step written as it is taken), which makes every block anew and
// gives each the time its UUID had.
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

struct TimedSide {
  explicit TimedSide(bool loads) : loads(loads) {
    const Block scene = api->createScene(types::SceneLayout::Free).value();
    for (int p = 0; p < 4; ++p) {
      const Block page = api->create("//velmar.qor/page").value();
      EXPECT_TRUE(api->setWidth(page, 200.0f).hasValue());
      EXPECT_TRUE(api->setHeight(page, 150.0f).hasValue());
      EXPECT_TRUE(api->appendChild(scene, page).hasValue());
      pages.push_back(page);
      for (int i = 0; i < 2; ++i) addGraphic(page);
    }
    step();
  }

  void addGraphic(Block page) {
    const Block graphic = api->create("//velmar.qor/graphic").value();
    EXPECT_TRUE(api->appendChild(page, graphic).hasValue());
    graphics.push_back(graphic);
  }

  // An undo step; the loading side writes the documents of all its steps.
  void step() {
    api->update();
    EXPECT_TRUE(api->addUndoStep().hasValue());
    api->update();
    if (loads) editor::keepDeferredSnapshotsInBudget(servicesOf(*api), {.snapshots = 0});
  }

  // Every block that has a playback time, with it.
  std::string times() {
    std::vector<Block> blocks = api->findAll();
    std::sort(blocks.begin(), blocks.end());
    std::string text;
    for (const Block block : blocks) {
      if (!api->supportsPlaybackTime(block).value()) continue;
      text += std::to_string(block) + "=" + std::to_string(api->getPlaybackTime(block).value()) + ";";
    }
    return text;
  }

  std::unique_ptr<QOR> api = makeFacade();
  bool loads;
  std::vector<Block> pages;
  std::vector<Block> graphics;
};

class HistoryPlaybackTimesTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(HistoryPlaybackTimesTest, KeptAndLoadedStepsLeaveEveryBlockItsTime) {
  const unsigned seed = GetParam();
  std::mt19937 random(seed);
  TimedSide kept(false);
  TimedSide loaded(true);
  for (int op = 0; op < 60; ++op) {
    const unsigned kind = random() % 8;
    const std::size_t graphic = random() % kept.graphics.size();
    const std::size_t page = random() % kept.pages.size();
    const double time = double(1 + random() % 40) / 8.0;
    const bool onPage = random() % 2 == 0;
    for (TimedSide* side : {&kept, &loaded}) {
      QOR& api = *side->api;
      const Block block = side->graphics[graphic];
      // A page, or a graphic where it has a time of its own.
      const Block timed = onPage || !api.isValid(block) || !api.supportsPlaybackTime(block).value()
                              ? side->pages[page]
                              : block;
      switch (kind) {
        case 0:
          (void)api.setPlaybackTime(timed, time);
          break;
        case 1:
          (void)api.setPlaybackTime(timed, time);
          side->step();
          break;
        case 2:
          if (api.isValid(block)) (void)api.setPositionX(block, float(time));
          side->step();
          break;
        case 3:
          side->addGraphic(side->pages[page]);
          side->step();
          break;
        case 4:
          if (api.isValid(block)) (void)api.destroy(block);
          side->step();
          break;
        case 5:
        case 6:
          (void)api.undo();
          break;
        default:
          (void)api.redo();
          break;
      }
      api.update();
    }
    ASSERT_EQ(kept.times(), loaded.times()) << "seed " << seed << ", op " << op << " (kind " << kind << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, HistoryPlaybackTimesTest, ::testing::Range(1u, 13u));

}  // namespace
}  // namespace qor::testing
