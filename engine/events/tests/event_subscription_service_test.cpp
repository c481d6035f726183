/*
 * Follows a subscription id from being handed out to being given back: ids rise by one across
 * kinds and engines, stay unique across threads, and can be unsubscribed once, by the engine that
 * holds them. allKinds() supplies functions that each subscribe to one kind, so that a test can
 * put them all through the same steps. Frames are delivered only where a test checks that a
 * removed callback stays silent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "engine/events/tests/events_fixture.h"

namespace qor::events {
namespace {

using entities::Entity;

using testing::MiniEngine;

// Every kind of subscription, made through its own operation.
std::vector<std::function<Subscription(EventSubscriptionService&)>> allKinds() {
  // The functions take the service as an argument and capture nothing, so one list serves several
  // engines.
  return {
      [](EventSubscriptionService& s) { return s.subscribe({}, [](const std::vector<EntityEvent>&) {}); },
      [](EventSubscriptionService& s) { return s.subscribeToEditorState([] {}); },
      [](EventSubscriptionService& s) { return s.subscribeToSettings([] {}); },
      [](EventSubscriptionService& s) { return s.subscribeToRoleChange([](core::EditorRole) {}); },
      [](EventSubscriptionService& s) { return s.subscribeToZoomLevel([] {}); },
      [](EventSubscriptionService& s) { return s.subscribeToSelectionChange([] {}); },
      [](EventSubscriptionService& s) { return s.subscribeToBlockClicked([](std::uint32_t) {}); },
      [](EventSubscriptionService& s) { return s.subscribeToHistoryWithKind([](editor::HistoryUpdate) {}); },
      [](EventSubscriptionService& s) { return s.subscribeToActiveSceneChange([] {}); },
      [](EventSubscriptionService& s) { return s.subscribeToAssetSourceAdded([](const std::string&) {}); },
      [](EventSubscriptionService& s) { return s.subscribeToAssetSourceRemoved([](const std::string&) {}); },
      [](EventSubscriptionService& s) { return s.subscribeToAssetSourceUpdated([](const std::string&) {}); },
      [](EventSubscriptionService& s) { return s.subscribeToBlockState({}, [](const std::vector<Entity>&) {}); },
      [](EventSubscriptionService& s) { return s.subscribeToCarouselPageChange([](std::uint32_t) {}); },
  };
}

TEST(EventSubscriptionService, IdsAreSharedByAllKindsAndEnginesAndNeverReused) {
  MiniEngine first;
  std::vector<Subscription> ids;
  for (const auto& kind : allKinds()) ids.push_back(kind(*first.subscriptions));
  {
    // This engine is gone before the third one subscribes; its ids must not come back into use.
    MiniEngine second;
    for (const auto& kind : allKinds()) ids.push_back(kind(*second.subscriptions));
  }
  MiniEngine third;
  ids.push_back(allKinds().front()(*third.subscriptions));
  // With 14 functions in the list there are 14 + 14 + 1 = 29 ids. Steps of exactly one hold only
  // while no other thread subscribes.
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1) << i;
  // Leaves 0 free as an id that no subscription has, which the unsubscribe test makes use of.
  EXPECT_GT(ids.front(), 0u);
}

TEST(EventSubscriptionService, IdsStayUniqueWhenEnginesSubscribeOnSeveralThreads) {
  constexpr int kPerThread = 500;
  std::vector<std::vector<Subscription>> seen(4);
  std::vector<std::thread> threads;
  // Each thread has its own engine and its own list. `seen` gets its full size before the threads
  // start, so the references to its elements stay valid.
  for (auto& out : seen) {
    threads.emplace_back([&out] {
      MiniEngine engine;
      for (int i = 0; i < kPerThread; ++i) out.push_back(engine.subscriptions->subscribeToZoomLevel([] {}));
    });
  }
  // Joining must come before the lists are read, and a std::thread destroyed while still joinable
  // would end the program.
  for (auto& thread : threads) thread.join();
  std::set<Subscription> unique;
  for (const auto& out : seen) unique.insert(out.begin(), out.end());
  EXPECT_EQ(unique.size(), 4u * kPerThread);
}

TEST(EventSubscriptionService, UnsubscribeRemovesEveryKindOnceAndRefusesUnknownIds) {
  MiniEngine engine;
  MiniEngine other;
  for (const auto& kind : allKinds()) {
    const Subscription id = kind(*engine.subscriptions);
    // Another engine does not hold the id.
    Result<void> foreign = other.subscriptions->unsubscribe(id);
    ASSERT_FALSE(foreign.hasValue());
    EXPECT_EQ(foreign.error().id(), "EVENT.SUBSCRIPTION_NOT_FOUND");
    // Succeeds after the other engine's refusal, so the failed attempt left the subscription in
    // place.
    EXPECT_TRUE(engine.subscriptions->unsubscribe(id).hasValue()) << id;
    Result<void> again = engine.subscriptions->unsubscribe(id);
    ASSERT_FALSE(again.hasValue());
    EXPECT_EQ(again.error().id(), "EVENT.SUBSCRIPTION_NOT_FOUND");
    // Only the beginning of the message is fixed; more text may follow it.
    EXPECT_TRUE(again.error().getMessage().starts_with("Event subscription does not exist.")) << again.error().getMessage();
  }
  EXPECT_FALSE(engine.subscriptions->unsubscribe(0).hasValue());
}

TEST(EventSubscriptionService, AnUnsubscribedCallbackIsNotCalledAgain) {
  MiniEngine engine;
  int calls = 0;
  const Subscription id = engine.subscriptions->subscribeToEditorState([&calls] { ++calls; });
  engine.raise(editor::EditorStateChangedEvent{});
  engine.deliver();
  ASSERT_TRUE(engine.subscriptions->unsubscribe(id).hasValue());
  engine.raise(editor::EditorStateChangedEvent{});
  engine.deliver();
  // The one call comes from the first frame and shows that the callback worked before it was
  // removed.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace qor::events
