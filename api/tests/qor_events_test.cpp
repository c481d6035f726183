// Block event subscriptions through the facade.
#include <gtest/gtest.h>

#include <vector>

#include "api/tests/api_test_support.h"

namespace qor::testing {
namespace {

struct Recorder {
  int deliveries = 0;
  std::vector<BlockEvent> events;
  std::function<void(const std::vector<BlockEvent>&)> callback() {
    return [this](const std::vector<BlockEvent>& delivered) {
      ++deliveries;
      events.insert(events.end(), delivered.begin(), delivered.end());
    };
  }
  bool has(Block block, BlockEventType type) const {
    for (const auto& event : events) {
      if (event.block == block && event.type == type) return true;
    }
    return false;
  }
};

TEST(FacadeEvents, ANewSubscriberHearsNothingOfTheStartUp) {
  auto api = makeFacade();
  Recorder all;
  api->subscribe({}, all.callback());
  api->update();
  api->update();
  EXPECT_EQ(all.deliveries, 0);
  EXPECT_TRUE(all.events.empty());
}

TEST_F(FacadeTest, SubscribersHearTheChangesOfTheirBlocks) {
  auto [sceneBlock, page] = createSceneWithPage();
  Recorder all;
  Recorder pageOnly;
  qor().subscribe({}, all.callback());
  qor().subscribe({page}, pageOnly.callback());
  qor().update();
  EXPECT_TRUE(all.events.empty());

  const Block graphic = createBlockIn("//velmar.qor/graphic", page);
  qor().update();
  EXPECT_TRUE(all.has(graphic, BlockEventType::Created));
  EXPECT_FALSE(pageOnly.has(graphic, BlockEventType::Created));

  all.events.clear();
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(graphic));
  qor().update();
  EXPECT_TRUE(all.has(graphic, BlockEventType::Destroyed));

  editor::setSizeValue(scene().registry, toEntity(page), editor::SizeMember::Width, 0, 123.0f);
  qor().update();
  EXPECT_TRUE(pageOnly.has(page, BlockEventType::Updated));
  for (const auto& event : pageOnly.events) EXPECT_EQ(event.block, page);
}

TEST_F(FacadeTest, UnsubscribingTwiceFailsTheSecondTime) {
  auto [sceneBlock, page] = createSceneWithPage();
  Recorder recorder;
  const Subscription first = qor().subscribe({}, recorder.callback());
  const Subscription second = qor().subscribe({}, [](const std::vector<BlockEvent>&) {});
  EXPECT_NE(first, second);
  EXPECT_TRUE(qor().unsubscribe(first).hasValue());
  auto again = qor().unsubscribe(first);
  ASSERT_FALSE(again.hasValue());
  EXPECT_EQ(again.error().id(), "EVENT.SUBSCRIPTION_NOT_FOUND");
  EXPECT_EQ(errorText(again.error()), "Event subscription does not exist.");

  // The removed subscriber hears nothing more.
  createBlockIn("//velmar.qor/graphic", page);
  qor().update();
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(FacadeTest, AnEmptyCallbackIsHarmless) {
  auto [sceneBlock, page] = createSceneWithPage();
  qor().subscribe({}, {});
  createBlockIn("//velmar.qor/graphic", page);
  EXPECT_NO_THROW(qor().update());
}

}  // namespace
}  // namespace qor::testing
