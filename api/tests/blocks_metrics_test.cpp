// The metrics block: its overlay of engine statistics, rebuilt on every
// update, and what it keeps out of documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "engine/designblocks/blocks/design/metrics_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/update_time_service.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/scene_render_components.h"

namespace qor::testing {
namespace {

// Puts a metrics block on a page and checks its text in two ways. One test runs a full update and
// reads back the text blocks it generated, the others set the update clock by hand and call
// metricsLines directly. Each such call also records a sample on the block, so the number of calls
// matters as much as the clock values. A further line appears only when the scene carries render
// metrics.
class MetricsBlockTest : public FacadeTest {
 protected:
  ecs::Entity addMetrics(Block page) {
    return toEntity(createBlockIn(designblocks::kMetricsBlockKey, page));
  }
  // The texts the block generated in its last update, in order.
  std::vector<std::string> shownLines(ecs::Entity metrics) {
    // Generated blocks without a Text component are skipped. The font size is checked here for
    // each line found, so a test that reads the lines checks it too.
    std::vector<std::string> lines;
    for (const ecs::Entity block :
         designblocks::DesignBlockUtils::collectGeneratedBlocks(metrics, scene(), true, false)) {
      if (const auto* text = scene().registry.tryGet<designblocks::Text>(block)) {
        lines.push_back(text->text);
        EXPECT_EQ(text->fontSize, 5.0f);
      }
    }
    return lines;
  }
};

TEST_F(MetricsBlockTest, ShowsItsStatisticsAsTextsRebuiltOnEveryUpdate) {
  const auto [sceneBlock, page] = createSceneWithPage();
  const ecs::Entity metrics = addMetrics(page);
  EXPECT_TRUE(scene().registry.allOf<designblocks::DisableSelectionTag>(metrics));
  EXPECT_FALSE(scene().registry.allOf<types::BlendMode>(metrics));
  // The text blocks exist only after an update, so the lines must be read after this call.
  qor().update();
  const auto lines = shownLines(metrics);
  // Four lines, because this scene has no render metrics and so no FPS line. Together with one
  // match for each of the four prefixes, the size rules out any extra line.
  ASSERT_EQ(lines.size(), 4u);
  for (const char* prefix : {"Entities: ", "Time per update: ", "Time per QOR::update: ", "Memory: "}) {
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; }), 1)
        << prefix;
  }
}

// Fifteen samples go into a window of ten, so the values 1 to 5 fall out at the front and 6 to 15
// remain, oldest first. The window of durations is cut to the same length.
TEST_F(MetricsBlockTest, KeepsTheLastTenSamplesOfTheClock) {
  const auto [sceneBlock, page] = createSceneWithPage();
  const ecs::Entity metrics = addMetrics(page);
  auto& clock = services().get<transitions::UpdateTimeService>();
  for (int i = 1; i <= 15; ++i) {
    // Called for its side effect, which is to add the current clock values to the block's windows.
    // The returned text is dropped.
    clock.deltaTime = i;
    (void)designblocks::metricsLines(services(), metrics);
  }
  const auto& windows = scene().registry.get<designblocks::InternalMetrics>(metrics);
  EXPECT_EQ(windows.intervals, (std::deque<double>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(windows.durations.size(), 10u);
}

TEST_F(MetricsBlockTest, LinesComeFromTheClockAndTheSceneRenders) {
  const auto [sceneBlock, page] = createSceneWithPage();
  const ecs::Entity metrics = addMetrics(page);
  auto& clock = services().get<transitions::UpdateTimeService>();
  // Clock values are in seconds and are shown in milliseconds with their inverse: 0.02 gives 20ms
  // and 1 / 0.02 = 50 ticks, 0.004 gives 4ms and 250 ticks.
  clock.deltaTime = 0.02;
  clock.updateDuration = 0.004;
  clock.elapsedTime = 4.0;
  // These metrics on the scene block bring in the fifth line. Its value is 120 divided by the 4.0
  // elapsed seconds, which gives 30.00.
  scene().registry.emplaceOrReplace<scene::SceneRenderMetrics>(toEntity(sceneBlock), scene::SceneRenderMetrics{120});
  const auto lines = designblocks::metricsLines(services(), metrics);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "Time per update: 20ms | 50 ticks per second");
  EXPECT_EQ(lines[2], "Time per QOR::update: 4ms | 250 ticks per second");
  EXPECT_EQ(lines[4], "FPS: 30.00");
}

}  // namespace
}  // namespace qor::testing
