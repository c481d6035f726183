// Block event subscriptions through the facade.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "api/tests/api_test_support.h"
#include "engine/events/event_types.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {
namespace {

// Subscribes to block, block state and editor events and checks which callbacks run and what they
// are given. Changes are made through the facade or straight in the scene's registry and are
// delivered by update(), so the tests go through rounds of change, update and check. A Recorder
// gathers what one subscription receives; its callback captures `this`, so the recorder must stay
// alive and in place while updates can still deliver to it. Where earlier changes would disturb
// the result, an update() runs before subscribing.
struct Recorder {
  int deliveries = 0;
  std::vector<BlockEvent> events;
  std::function<void(const std::vector<BlockEvent>&)> callback() {
    return [this](const std::vector<BlockEvent>& delivered) {
      ++deliveries;
      // Appended, not replaced, so a test that asks about one update alone has to clear the list
      // before it.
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
  // The second update gives changes made during the first one a chance to be delivered too.
  api->update();
  EXPECT_EQ(all.deliveries, 0);
  EXPECT_TRUE(all.events.empty());
}

TEST_F(FacadeTest, SubscribersHearTheChangesOfTheirBlocks) {
  auto [sceneBlock, page] = createSceneWithPage();
  // The page's title comes with the frame after its first layout.
  qor().update();
  Recorder all;
  Recorder pageOnly;
  qor().subscribe({}, all.callback());
  qor().subscribe({page}, pageOnly.callback());
  // An idle update: silence here shows that the set-up has settled, so whatever is heard later
  // comes from the steps below.
  qor().update();
  EXPECT_TRUE(all.events.empty());

  const Block graphic = createBlockIn("//velmar.qor/graphic", page);
  qor().update();
  EXPECT_TRUE(all.has(graphic, BlockEventType::Created));
  // The graphic is a child of the page, yet its creation is no event of the page: the filter takes
  // the listed blocks, not what lies inside them.
  EXPECT_FALSE(pageOnly.has(graphic, BlockEventType::Created));

  all.events.clear();
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(graphic));
  qor().update();
  EXPECT_TRUE(all.has(graphic, BlockEventType::Destroyed));

  // Written past the facade into the registry, so the event has to come from the change of the
  // block and not from a facade setter.
  editor::setSizeValue(scene().registry, toEntity(page), editor::SizeMember::Width, kAbsolute, 123.0f);
  qor().update();
  EXPECT_TRUE(pageOnly.has(page, BlockEventType::Updated));
  // This recorder was not cleared on the way, so the loop covers the whole test, including the
  // creation and destruction of the graphic.
  for (const auto& event : pageOnly.events) EXPECT_EQ(event.block, page);
}

TEST_F(FacadeTest, UnsubscribingTwiceFailsTheSecondTime) {
  auto [sceneBlock, page] = createSceneWithPage();
  Recorder recorder;
  const Subscription first = qor().subscribe({}, recorder.callback());
  // A second subscription that is alive together with the first, so that their ids can be
  // compared.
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
  // Calling an empty std::function throws std::bad_function_call, so update() has to get by
  // without calling it. The block created next gives it an event to deliver.
  qor().subscribe({}, {});
  createBlockIn("//velmar.qor/graphic", page);
  EXPECT_NO_THROW(qor().update());
}

TEST_F(FacadeTest, BlockStateSubscribersHearStateChangesOncePerUpdate) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block first = createBlockIn("//velmar.qor/graphic", page);
  const Block second = createBlockIn("//velmar.qor/graphic", page);
  qor().update();

  // One inner list per call of the callback: the outer size counts deliveries, the inner lists
  // name the blocks.
  std::vector<std::vector<Block>> all;
  std::vector<std::vector<Block>> secondOnly;
  const Subscription allId =
      qor().subscribeToBlockState({}, [&](const std::vector<Block>& blocks) { all.push_back(blocks); });
  qor().subscribeToBlockState({second}, [&](const std::vector<Block>& blocks) { secondOnly.push_back(blocks); });

  // Two changes of one block in one frame are one entry of one delivery;
  // nothing is heard before update().
  ASSERT_TRUE(qor().setState(first, BlockStatePending{0.5f}).hasValue());
  ASSERT_TRUE(qor().setState(first, BlockStateError{BlockStateErrorType::FileFetch}).hasValue());
  EXPECT_TRUE(all.empty());
  qor().update();
  EXPECT_EQ(all, (std::vector<std::vector<Block>>{{first}}));
  EXPECT_TRUE(secondOnly.empty()) << "not called when none of its blocks changed";

  ASSERT_TRUE(qor().setState(second, BlockStatePending{0.25f}).hasValue());
  ASSERT_TRUE(qor().setState(first, BlockStateReady{}).hasValue());
  qor().update();
  ASSERT_EQ(all.size(), 2u);
  // The blocks come in ascending order of their ids, although `second` was changed before `first`.
  EXPECT_EQ(all[1], (std::vector<Block>{std::min(first, second), std::max(first, second)}));
  EXPECT_EQ(secondOnly, (std::vector<std::vector<Block>>{{second}}));

  // After unsubscribing nothing more arrives.
  ASSERT_TRUE(qor().unsubscribe(allId).hasValue());
  ASSERT_TRUE(qor().setState(second, BlockStateReady{}).hasValue());
  qor().update();
  EXPECT_EQ(all.size(), 2u);
  // This one grows from 1 to 2, which shows that the last change was delivered and that only the
  // removed subscription fell silent.
  EXPECT_EQ(secondOnly.size(), 2u);
}

TEST_F(FacadeTest, EditorSubscribersHearTheirKindOncePerUpdate) {
  int zoomed = 0;
  int scenes = 0;
  int histories = 0;
  qor().subscribeToZoomLevel([&] { ++zoomed; });
  qor().subscribeToActiveSceneChange([&] { ++scenes; });
  qor().subscribeToHistoryWithKind([&](editor::HistoryUpdate) { ++histories; });
  createSceneWithPage();
  qor().update();
  EXPECT_EQ(scenes, 1);
  EXPECT_EQ(histories, 1) << "the new scene's first step";
  const ecs::Entity camera = scene::findRootSceneCamera(scene());
  ASSERT_NE(camera, ecs::nullEntity);
  // Two zoom changes before one update: the callback has to run once, not twice.
  scene().registry.patch<designblocks::Camera>(camera, [](designblocks::Camera& c) { c.zoomLevel = 2.0f; });
  scene().registry.patch<designblocks::Camera>(camera, [](designblocks::Camera& c) { c.zoomLevel = 3.0f; });
  qor().update();
  // The counter has been running since before the scene was made, so 1 also says that making the
  // scene reported no change of zoom.
  EXPECT_EQ(zoomed, 1);
  EXPECT_EQ(scenes, 1);
}

}  // namespace
}  // namespace qor::testing
