// Scenes loaded one after another with no update() between them: what the
// engine queues for the next update stays the size of one load's (a load
// queued a change event for every component of the scene it replaced and of
// the one it loaded, so that a host loading 10,000 graphics again and again
// grew by megabytes a load), and the events the host subscribed to still
// arrive with the next update.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "engine/entities/event_dispatcher_service.h"

namespace qor::testing {
namespace {

class RepeatedLoadsTest : public FacadeTest {
 protected:
  std::string savedScene(int graphics) {
    auto [sceneBlock, page] = createSceneWithPage(640.0f, 480.0f);
    for (int i = 0; i < graphics; ++i) createBlockIn("//velmar.qor/graphic", page);
    qor().update();
    SaveToStringOptions options;
    options.allowedResourceSchemes = {"buffer", "bundle", "file", "http", "https", "data", "blob"};
    std::string text;
    qor().saveSceneToString(sceneBlock, [&](QORResult<std::string> saved) { text = saved.value(); }, options);
    return text;
  }
  bool load(const std::string& text) {
    bool done = false;
    qor().loadSceneFromString(text, [&](QORResult<unsigned int> loaded) { done = loaded.hasValue(); });
    return done;
  }
  std::size_t queuedEvents() { return services().get<events::EventDispatcherService>().queuedDispatcher.size(); }
};

TEST_F(RepeatedLoadsTest, LoadsWithoutAnUpdateQueueNoMoreThanOneLoadAndTheHostHearsItsEvents) {
  const std::string text = savedScene(200);
  ASSERT_FALSE(text.empty());
  std::vector<std::vector<BlockEvent>> blockEvents;
  std::vector<std::vector<Block>> states;
  qor().subscribe({}, [&](const std::vector<BlockEvent>& events) { blockEvents.push_back(events); });
  qor().subscribeToBlockState({}, [&](const std::vector<Block>& blocks) { states.push_back(blocks); });

  ASSERT_TRUE(load(text));
  const std::size_t afterOne = queuedEvents();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(load(text));
  EXPECT_EQ(queuedEvents(), afterOne) << "five more loads queued more";

  const std::vector<Block> graphics = qor().findByType("//velmar.qor/graphic").value();
  ASSERT_EQ(graphics.size(), 200u);
  const Block failed = graphics[17];
  ASSERT_TRUE(qor().setState(failed, BlockStateError{BlockStateErrorType::FileFetch}).hasValue());
  EXPECT_TRUE(states.empty()) << "nothing is heard before update()";
  qor().update();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0], std::vector<Block>{failed});
  ASSERT_FALSE(blockEvents.empty());
  bool heard = false;
  for (const auto& delivery : blockEvents) {
    heard |= std::any_of(delivery.begin(), delivery.end(), [&](const BlockEvent& e) { return e.block == failed; });
  }
  EXPECT_TRUE(heard) << "the block events of the loads reach the host";
  EXPECT_EQ(queuedEvents(), 0u);
}

}  // namespace
}  // namespace qor::testing
