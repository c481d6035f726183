// Changes made to a whole engine reach the event subscribers once per frame,
// at the end of update(), however often they happened during the frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/events/event_subscription_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/types/appearance.h"

namespace qor {
namespace {

using entities::Entity;
using events::EntityEvent;
using events::EntityEventType;
using testing::EngineHarness;

// Runs a whole engine and listens through its subscription service. The tests change components
// directly in the registries and let update() deliver the events.
class EngineEventsTest : public ::testing::Test {
 protected:
  EngineEventsTest() : subscriptions(harness.services().get<events::EventSubscriptionService>()) {
    // This first update gets the changes of the engine's own start out of the way before a test
    // subscribes.
    harness.engine().update();
  }

  // A design block as the block model makes one: its type, UUID and tag.
  Entity block(const std::string& uuid) {
    ecs::Registry& r = harness.scene().registry;
    const Entity e = r.create();
    r.emplace<designblocks::DesignBlockType>(e, designblocks::DesignBlockType{"//velmar.qor/graphic"});
    r.emplace<designblocks::UUID>(e, designblocks::UUID{uuid});
    r.emplace<types::Opacity>(e);
    r.emplace<designblocks::DesignBlockTag>(e);
    return e;
  }

  // Returns the entity at the last place of the component's storage in the main registry. The
  // storage must hold at least one entry, since size() - 1 names no element of an empty one.
  template <typename T>
  Entity singleton() {
    const auto& storage = harness.main().registry.storage<T>();
    return storage.at(storage.size() - 1);
  }

  // Must stay declared before subscriptions, whose initializer takes the service out of this
  // engine.
  EngineHarness harness;
  events::EventSubscriptionService& subscriptions;
};

TEST_F(EngineEventsTest, ChangesOfAFrameReachSubscribersOnceAtTheEndOfTheUpdate) {
  ecs::Registry& scene = harness.scene().registry;
  ecs::Registry& main = harness.main().registry;
  const Entity a = block("a");
  const Entity locked = block("locked");
  // Delivers the creation of both blocks while nobody listens, so the later calls hold Updated
  // events and no Created ones.
  harness.engine().update();

  // One outer element per call, so the comparisons below check the number of calls as well as
  // their content.
  std::vector<std::vector<EntityEvent>> blockEvents;
  std::vector<std::vector<Entity>> blockStates;
  int editorChanges = 0;
  int settingsChanges = 0;
  int selectionChanges = 0;
  // An empty list names no particular block: the callback hears of both blocks below.
  subscriptions.subscribe({}, [&](const std::vector<EntityEvent>& events) { blockEvents.push_back(events); });
  subscriptions.subscribeToBlockState({}, [&](const std::vector<Entity>& blocks) { blockStates.push_back(blocks); });
  subscriptions.subscribeToEditorState([&] { ++editorChanges; });
  subscriptions.subscribeToSettings([&] { ++settingsChanges; });
  subscriptions.subscribeToSelectionChange([&] { ++selectionChanges; });

  for (float value : {0.1f, 0.2f, 0.3f}) {
    scene.patch<types::Opacity>(a, [value](types::Opacity& o) { o.value = value; });
  }
  // Locking the transform is the only change of this block.
  scene.emplace<designblocks::TransformLockedTag>(locked);
  scene.emplace<selection::SelectedTag>(a);
  // This is the change that the block state subscriber hears of; the new opacity and the lock do
  // not reach it.
  scene.emplace<designblocks::PendingState>(a);
  // A patch without a function changes no value but still counts as a change. Two of them in one
  // frame make one call.
  main.patch<editor::EditorState>(singleton<editor::EditorState>());
  main.patch<editor::EditorState>(singleton<editor::EditorState>());
  main.patch<settings::QORSettings>(singleton<settings::QORSettings>());
  EXPECT_TRUE(blockEvents.empty());
  EXPECT_EQ(editorChanges, 0);

  harness.engine().update();
  // The events of one call are expected in ascending order of the entities' integral values, so
  // the test works out which block comes first instead of relying on creation order.
  const Entity first = ecs::toIntegral(a) < ecs::toIntegral(locked) ? a : locked;
  const Entity second = first == a ? locked : a;
  // One call with one event per block, although the first block had three opacity patches and two
  // new components.
  EXPECT_EQ(blockEvents, (std::vector<std::vector<EntityEvent>>{
                             {{first, EntityEventType::Updated}, {second, EntityEventType::Updated}}}));
  EXPECT_EQ(blockStates, (std::vector<std::vector<Entity>>{{a}}));
  EXPECT_EQ(editorChanges, 1);
  EXPECT_EQ(settingsChanges, 1);
  EXPECT_EQ(selectionChanges, 1);

  // A frame without changes calls nobody; unlocking is reported again.
  harness.engine().update();
  // The count stays at one: a quiet frame does not even deliver an empty list.
  EXPECT_EQ(blockEvents.size(), 1u);
  scene.remove<designblocks::TransformLockedTag>(locked);
  harness.engine().update();
  ASSERT_EQ(blockEvents.size(), 2u);
  EXPECT_EQ(blockEvents[1], (std::vector<EntityEvent>{{locked, EntityEventType::Updated}}));
  EXPECT_EQ(editorChanges, 1);
}

TEST(EngineEvents, EnginesMadeOneAfterTheOtherEachReportTheirOwnChanges) {
  events::Subscription previous = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Made inside the loop, so the first engine is gone before the second one starts.
    EngineHarness harness;
    auto& subscriptions = harness.services().get<events::EventSubscriptionService>();
    harness.engine().update();
    std::vector<std::vector<EntityEvent>> calls;
    const events::Subscription id =
        subscriptions.subscribe({}, [&calls](const std::vector<EntityEvent>& events) { calls.push_back(events); });
    // Ids keep growing across engines of the process.
    EXPECT_GT(id, previous);
    previous = id;

    ecs::Registry& r = harness.scene().registry;
    const Entity e = r.create();
    r.emplace<designblocks::DesignBlockType>(e, designblocks::DesignBlockType{"//velmar.qor/graphic"});
    r.emplace<designblocks::DesignBlockTag>(e);
    harness.engine().update();
    // Creating the entity and adding two components in one frame gives a single Created event,
    // with no Updated beside it.
    EXPECT_EQ(calls, (std::vector<std::vector<EntityEvent>>{{{e, EntityEventType::Created}}}));
    // The callback refers to calls, which is destroyed before harness, so the subscription ends
    // here while both still exist.
    EXPECT_TRUE(subscriptions.unsubscribe(id).hasValue());
  }
}

}  // namespace
}  // namespace qor
