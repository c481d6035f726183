/*
 * Pins down how changes in an engine become subscriber callbacks at the end of a frame. The tests
 * subscribe callbacks that record what they are given, change entities or raise events, call
 * deliver() for a frame end and compare the record. Changes wait in between, so the order of
 * subscribing, changing and delivering decides who hears what. One deliver() may run several
 * passes, ten at the most in the feedback test, and a pass calls the kinds of subscription in a
 * fixed order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/events/tests/events_fixture.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::events {
namespace {

using entities::Entity;

using testing::BlockEventLog;
using testing::created;
using testing::destroyed;
using testing::MiniEngine;
using testing::updated;

// No block exists here, so a counter that stays at zero shows that neither building the services
// nor a second frame end in a row causes a call.
TEST(EventDelivery, AFrameWithoutChangesCallsNothing) {
  MiniEngine engine;
  int calls = 0;
  engine.subscriptions->subscribe({}, [&calls](const std::vector<EntityEvent>&) { ++calls; });
  engine.subscriptions->subscribeToEditorState([&calls] { ++calls; });
  engine.subscriptions->subscribeToBlockClicked([&calls](std::uint32_t) { ++calls; });
  engine.subscriptions->subscribeToCarouselPageChange([&calls](std::uint32_t) { ++calls; });
  engine.subscriptions->subscribeToBlockState({}, [&calls](const std::vector<Entity>&) { ++calls; });
  engine.deliver();
  engine.deliver();
  EXPECT_EQ(calls, 0);
}

TEST(EventDelivery, BlockEventsAreCoalescedPerFrameAndOrderedByKindThenBlock) {
  MiniEngine engine;
  const Entity a = engine.block("a");
  const Entity b = engine.block("b");
  // Ends the frame in which a and b were created, so that the logs below start with later changes.
  engine.deliver();

  BlockEventLog all;
  BlockEventLog onlyB;
  BlockEventLog onlyBTwice;
  engine.subscriptions->subscribe({}, all.callback());
  engine.subscriptions->subscribe({b}, onlyB.callback());
  // Naming b twice in the filter must not double its events; this log is compared with the one of
  // the plain filter.
  engine.subscriptions->subscribe({b, b}, onlyBTwice.callback());

  // Three writes of B's opacity and a new block C that is also written.
  engine.setOpacity(b, 0.1f);
  engine.setOpacity(b, 0.2f);
  engine.setOpacity(b, 0.3f);
  const Entity c = engine.block("c");
  engine.setOpacity(c, 0.5f);
  engine.scene->destroyEntity(a);
  engine.deliver();

  ASSERT_EQ(all.calls.size(), 1u);
  // Kind outranks both time and block: c was created after b was written, yet created(c) comes
  // first, and a, the oldest block, comes last because it was destroyed. Repeats merge within a
  // kind only, so b's three writes give one update while c keeps its creation and its update.
  EXPECT_EQ(all.calls[0], (std::vector<EntityEvent>{created(c), updated(b), updated(c), destroyed(a)}));
  ASSERT_EQ(onlyB.calls.size(), 1u);
  EXPECT_EQ(onlyB.calls[0], (std::vector<EntityEvent>{updated(b)}));
  EXPECT_EQ(onlyBTwice.calls, onlyB.calls);

  // Only A's neighbour changes: the subscriber filtered on B is not called.
  engine.setOpacity(c, 0.6f);
  engine.deliver();
  EXPECT_EQ(all.calls.size(), 2u);
  // A filtered subscriber without a matching event gets no call at all, not a call with an empty
  // list.
  EXPECT_EQ(onlyB.calls.size(), 1u);
}

// A block written again right after it was written (as a load tells each of
// its components in turn) is reported in every frame it is written in, also
// to a subscriber that came between two writes.
TEST(EventDelivery, ABlockWrittenAgainAndAgainIsReportedInEveryFrame) {
  MiniEngine engine;
  const Entity a = engine.block("a");
  engine.deliver();
  BlockEventLog all;
  engine.subscriptions->subscribe({}, all.callback());
  // Two writes in one frame give one event, and the write in the following frame must give
  // another, so the merging has to start afresh after a delivery.
  engine.setOpacity(a, 0.1f);
  engine.setOpacity(a, 0.2f);
  engine.deliver();
  engine.setOpacity(a, 0.3f);
  engine.deliver();
  ASSERT_EQ(all.calls.size(), 2u);
  EXPECT_EQ(all.calls[0], (std::vector<EntityEvent>{updated(a)}));
  EXPECT_EQ(all.calls[1], (std::vector<EntityEvent>{updated(a)}));

  // This write is made before `later` subscribes and the next one after it. The second must still
  // reach `later`, although the block was already written in this frame.
  engine.setOpacity(a, 0.4f);
  BlockEventLog later;
  engine.subscriptions->subscribe({}, later.callback());
  engine.setOpacity(a, 0.5f);
  engine.deliver();
  ASSERT_EQ(later.calls.size(), 1u);
  EXPECT_EQ(later.calls[0], (std::vector<EntityEvent>{updated(a)}));
  // One call for each of the three frames with writes; the two writes around the new subscription
  // count as one.
  EXPECT_EQ(all.calls.size(), 3u);
}

// Subscribing runs in the exact reverse of the expected order, as raising roughly does, so the
// expected list cannot come from the order of registration or of the events.
TEST(EventDelivery, KindsAreCalledInTheirFixedOrder) {
  MiniEngine engine;
  std::vector<std::string> order;
  engine.subscriptions->subscribeToAssetSourceUpdated(
      [&order](const std::string& id) { order.push_back("updated " + id); });
  engine.subscriptions->subscribeToAssetSourceRemoved(
      [&order](const std::string& id) { order.push_back("removed " + id); });
  engine.subscriptions->subscribeToAssetSourceAdded([&order](const std::string& id) { order.push_back("added " + id); });
  engine.subscriptions->subscribeToBlockState({}, [&order](const std::vector<Entity>&) { order.push_back("state"); });
  engine.subscriptions->subscribeToHistoryWithKind([&order](editor::HistoryUpdate kind) {
    order.push_back(kind == editor::HistoryUpdate::Changed ? "history changed" : "history activated");
  });
  engine.subscriptions->subscribeToCarouselPageChange([&order](std::uint32_t) { order.push_back("page"); });
  engine.subscriptions->subscribeToBlockClicked([&order](std::uint32_t) { order.push_back("clicked"); });
  engine.subscriptions->subscribeToSelectionChange([&order] { order.push_back("selection"); });
  engine.subscriptions->subscribeToZoomLevel([&order] { order.push_back("zoom"); });
  engine.subscriptions->subscribeToSettings([&order] { order.push_back("settings"); });
  engine.subscriptions->subscribeToEditorState([&order] { order.push_back("editor"); });
  engine.subscriptions->subscribe({}, [&order](const std::vector<EntityEvent>&) { order.push_back("blocks"); });
  engine.subscriptions->subscribeToActiveSceneChange([&order] { order.push_back("scene"); });

  // Raised in the reverse of the delivery order.
  engine.assets->contentsChangedSignal.publish("videos");
  engine.assets->add("stock", testing::emptyAssetSource());
  engine.assets->remove("stock");
  engine.assets->add("images", testing::emptyAssetSource());
  // This entity has no design block tag, and its PendingState is the only one in the test; the
  // block state callback is expected all the same.
  const Entity fill = engine.scene->registry.create();
  engine.scene->registry.emplace<designblocks::PendingState>(fill);
  // The activation is raised before the buffer is changed, yet "history changed" is expected ahead
  // of it.
  engine.raise(editor::HistoryActivatedEvent{});
  // The history buffer lives in the main registry, while the blocks, tags and camera live in the
  // scene's.
  const Entity history = engine.main->registry.create();
  engine.main->registry.emplace<editor::HistoryBuffer>(history);
  engine.main->registry.patch<editor::HistoryBuffer>(history, [](editor::HistoryBuffer& h) { h.currentIndex = 1; });
  const Entity camera = engine.block("camera");
  engine.scene->registry.emplace<designblocks::Camera>(camera);
  engine.scene->registry.patch<designblocks::Camera>(camera, [](designblocks::Camera& c) { c.zoomLevel = 2.0f; });
  const Entity root = engine.block("root");
  engine.scene->registry.emplace<scene::RootSceneTag>(root);
  engine.scene->registry.emplace<editor::CameraCurrentPage>(root, editor::CameraCurrentPage{camera, true});
  engine.scene->registry.emplace<selection::ClickedTag>(camera);
  engine.raise(settings::SettingsChangedEvent{});
  engine.raise(editor::EditorStateChangedEvent{});
  // The scene block is made last, and still "scene" is the first entry expected.
  const Entity sceneBlock = engine.block("scene");
  engine.scene->registry.emplace<designblocks::SceneProps>(sceneBlock);
  engine.scene->registry.emplace<selection::SelectedTag>(sceneBlock);
  engine.deliver();

  // Additions and removals each keep the order they were raised in, but all additions go out
  // before the first removal. So "stock", added and removed before "images" came, gives added
  // stock, added images, removed stock. The blocks created above share a single "blocks" entry.
  EXPECT_EQ(order, (std::vector<std::string>{"scene", "blocks", "editor", "settings", "zoom", "selection", "clicked",
                                             "page", "history changed", "history activated", "state", "added stock",
                                             "added images", "removed stock", "updated videos"}));
}

TEST(EventDelivery, ClicksAreReportedPerBlockToEverySubscriberAndConsumed) {
  MiniEngine engine;
  const Entity a = engine.block("a");
  const Entity b = engine.block("b");
  // The first number tells which subscriber was called, the second which block it was told about.
  std::vector<std::pair<int, std::uint32_t>> calls;
  engine.subscriptions->subscribeToBlockClicked([&calls](std::uint32_t id) { calls.emplace_back(1, id); });
  engine.subscriptions->subscribeToBlockClicked([&calls](std::uint32_t id) { calls.emplace_back(2, id); });
  engine.scene->registry.emplace<selection::ClickedTag>(a);
  engine.scene->registry.emplace<selection::ClickedTag>(b);
  engine.deliver();

  ASSERT_EQ(calls.size(), 4u);
  // The block tagged last comes first, for both subscribers.
  EXPECT_EQ(calls[0].second, ecs::toIntegral(b));
  EXPECT_EQ(calls[1].second, ecs::toIntegral(b));
  // Both subscribers hear of b before either hears of a. Which of the two is called first is left
  // open, so only their difference is checked.
  EXPECT_NE(calls[0].first, calls[1].first);
  EXPECT_EQ(calls[2].second, ecs::toIntegral(a));
  EXPECT_EQ(calls[3].second, ecs::toIntegral(a));
  // Delivery takes the tags away, which keeps a click from being reported again in the next frame.
  EXPECT_TRUE(engine.scene->registry.findStorage<selection::ClickedTag>()->empty());
}

// A click is a tag and a page change is a flag, both left in the registry. Delivery has to clear
// them even when no one listens, or a later subscriber would be told of something long past.
TEST(EventDelivery, ClicksAndPageChangesWithoutSubscribersAreNotReportedLater) {
  MiniEngine engine;
  ecs::Registry& r = engine.scene->registry;
  const Entity block = engine.block("a");
  const Entity root = engine.block("scene");
  const Entity page = engine.block("page");
  r.emplace<scene::RootSceneTag>(root);
  r.emplace<editor::CameraCurrentPage>(root, editor::CameraCurrentPage{page, true});
  r.emplace<selection::ClickedTag>(block);
  engine.deliver();
  EXPECT_TRUE(r.findStorage<selection::ClickedTag>()->empty());
  EXPECT_FALSE(r.get<editor::CameraCurrentPage>(root).changed);

  std::vector<std::uint32_t> clicks;
  std::vector<std::uint32_t> pages;
  engine.subscriptions->subscribeToBlockClicked([&clicks](std::uint32_t id) { clicks.push_back(id); });
  engine.subscriptions->subscribeToCarouselPageChange([&pages](std::uint32_t id) { pages.push_back(id); });
  // The subscribers are in place now, but the earlier frame left neither tag nor flag for them to
  // hear of.
  engine.deliver();
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(pages.empty());

  // With subscribers, a new page change is reported once.
  r.patch<editor::CameraCurrentPage>(root, [](editor::CameraCurrentPage& c) { c.changed = true; });
  // Two frame ends for one change: the first reports the page and resets the flag, so the second
  // finds nothing to report.
  engine.deliver();
  engine.deliver();
  EXPECT_EQ(pages, std::vector<std::uint32_t>{ecs::toIntegral(page)});
  EXPECT_FALSE(r.get<editor::CameraCurrentPage>(root).changed);
}

// A device failure reported while no one listens is not heard by a later
// subscriber; with subscribers, each failure of a frame is heard once, in
// the order reported, by each of them.
TEST(EventDelivery, AudioDeviceFailuresReachTheSubscribersOfTheirFrameOnce) {
  MiniEngine engine;
  const Error first(ErrorId::AUDIO_DEVICE_RESUME_FAILED);
  const Error second(ErrorId::AUDIO_DEVICE_INIT_FAILED);
  // Reported before anyone subscribes but in the same frame as the subscription below. Coming
  // before the frame end is not enough: the subscriber has to be there when the failure is
  // reported.
  engine.subscriptions->reportAudioDeviceFailure(first);
  std::vector<std::string> heard;
  std::vector<std::string> heardToo;
  engine.subscriptions->subscribeToAudioDeviceFailure(
      [&heard](const Error& error) { heard.emplace_back(error.id()); });
  engine.deliver();
  EXPECT_TRUE(heard.empty());

  engine.subscriptions->subscribeToAudioDeviceFailure(
      [&heardToo](const Error& error) { heardToo.emplace_back(error.id()); });
  engine.subscriptions->reportAudioDeviceFailure(first);
  engine.subscriptions->reportAudioDeviceFailure(second);
  engine.deliver();
  // A second frame end shows that the delivered failures are not repeated.
  engine.deliver();
  // `first` appears once although it was reported twice in this test; had the early report been
  // kept, `heard` would hold three entries.
  const std::vector<std::string> expected{"AUDIO.DEVICE_RESUME_FAILED", "AUDIO.DEVICE_INIT_FAILED"};
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(heardToo, expected);
}

TEST(EventDelivery, AssetSourcesKeepAdditionsAndRemovalsButReportContentsOnce) {
  MiniEngine engine;
  std::vector<std::string> log;
  engine.subscriptions->subscribeToAssetSourceAdded([&log](const std::string& id) { log.push_back("+" + id); });
  engine.subscriptions->subscribeToAssetSourceRemoved([&log](const std::string& id) { log.push_back("-" + id); });
  engine.subscriptions->subscribeToAssetSourceUpdated([&log](const std::string& id) { log.push_back("~" + id); });
  engine.assets->add("s", testing::emptyAssetSource());
  engine.assets->remove("s");
  engine.assets->add("s", testing::emptyAssetSource());
  engine.assets->contentsChangedSignal.publish("s");
  engine.assets->contentsChangedSignal.publish("b");
  engine.assets->contentsChangedSignal.publish("s");
  engine.deliver();
  // Raised as add, remove, add, the changes come out as both additions and then the removal, with
  // the repeated "+s" kept. The content reports s, b, s shrink to one for each id and come sorted
  // by id, not by first report.
  EXPECT_EQ(log, (std::vector<std::string>{"+s", "+s", "-s", "~b", "~s"}));
}

TEST(EventDelivery, HistoryChangeAndActivationCallEachSubscriberTwice) {
  MiniEngine engine;
  std::vector<editor::HistoryUpdate> kinds;
  engine.subscriptions->subscribeToHistoryWithKind([&kinds](editor::HistoryUpdate k) { kinds.push_back(k); });
  const Entity history = engine.main->registry.create();
  engine.main->registry.emplace<editor::HistoryBuffer>(history);
  engine.raise(editor::HistoryActivatedEvent{history});
  // The patch writes no field; it is there only to raise the buffer's update event. It comes after
  // the activation, so the expected list also shows that Changed goes first whatever the order of
  // raising.
  engine.main->registry.patch<editor::HistoryBuffer>(history, [](editor::HistoryBuffer&) {});
  engine.deliver();
  EXPECT_EQ(kinds, (std::vector<editor::HistoryUpdate>{editor::HistoryUpdate::Changed,
                                                       editor::HistoryUpdate::Activated}));
}

TEST(EventDelivery, CallbacksMaySubscribeAndUnsubscribeWhileTheyAreCalled) {
  MiniEngine engine;
  const Entity a = engine.block("a");
  int selfCalls = 0;
  int victimCalls = 0;
  int lateCalls = 0;
  // Both ids are declared ahead of the callbacks because the first callback captures them by
  // reference. It reads them during delivery, when both have been assigned.
  Subscription self = 0;
  Subscription victim = 0;
  // Two subscribers of one kind: whichever runs first unsubscribes the
  // other, which is still called in this kind.
  self = engine.subscriptions->subscribeToEditorState([&] {
    // The subscriber removes itself in the middle of its own call and goes on using its captures
    // afterwards, so delivery has to keep the callback alive until it returns.
    ++selfCalls;
    (void)engine.subscriptions->unsubscribe(self);
    (void)engine.subscriptions->unsubscribe(victim);
    engine.subscriptions->subscribeToSettings([&lateCalls] { ++lateCalls; });
    // Caught by the next pass of the same frame.
    engine.setOpacity(a, 0.25f);
  });
  victim = engine.subscriptions->subscribeToEditorState([&] { ++victimCalls; });
  BlockEventLog blocks;
  engine.subscriptions->subscribe({}, blocks.callback());
  engine.raise(editor::EditorStateChangedEvent{});
  engine.raise(settings::SettingsChangedEvent{});
  // Block events come before editor state within a pass. The opacity write made by the
  // editor-state callback therefore finds its kind already over and is left to the second pass.
  engine.deliver();

  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(victimCalls, 1);
  // Subscribed during the editor-state kind: called for settings, a later
  // kind of the same pass.
  EXPECT_EQ(lateCalls, 1);
  // `a` was created before the block subscriber came: it hears only the
  // update made during delivery, in the next pass of the same frame.
  ASSERT_EQ(blocks.calls.size(), 1u);
  EXPECT_EQ(blocks.calls[0], std::vector<EntityEvent>{updated(a)});

  // Being called once more after removal holds for the running kind only; from the next frame on
  // neither subscriber is reached.
  engine.raise(editor::EditorStateChangedEvent{});
  engine.deliver();
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(victimCalls, 1);
}

TEST(EventDelivery, WhatTheLastPassOfAFrameCollectsIsDeliveredNextFrame) {
  // Each case subscribes a callback that, while `feedback` holds, causes
  // the change it is told about again, so every pass of a frame has
  // something to deliver. What the tenth pass collects waits for the next
  // frame instead of being dropped.
  struct Case {
    const char* what;
    // `subscribe` ties the given function to one kind of event, and `change` raises one event of
    // that same kind, so calling `change` from inside the function closes the loop.
    std::function<void(MiniEngine&, Entity, std::function<void()>)> subscribe;
    std::function<void(MiniEngine&, Entity)> change;
  };
  const Case cases[] = {
      {"block update",
       [](MiniEngine& m, Entity a, std::function<void()> onCall) {
         // The change of this case adds 1 to the present opacity, so each write differs from the
         // one before.
         m.subscriptions->subscribe({a}, [onCall](const std::vector<EntityEvent>&) { onCall(); });
       },
       [](MiniEngine& m, Entity a) { m.setOpacity(a, m.scene->registry.get<types::Opacity>(a).value + 1.0f); }},
      {"editor state",
       [](MiniEngine& m, Entity, std::function<void()> onCall) { m.subscriptions->subscribeToEditorState(onCall); },
       [](MiniEngine& m, Entity) { m.raise(editor::EditorStateChangedEvent{}); }},
      {"history activation",
       [](MiniEngine& m, Entity, std::function<void()> onCall) {
         m.subscriptions->subscribeToHistoryWithKind([onCall](editor::HistoryUpdate) { onCall(); });
       },
       [](MiniEngine& m, Entity) { m.raise(editor::HistoryActivatedEvent{}); }},
      {"asset source added",
       [](MiniEngine& m, Entity, std::function<void()> onCall) {
         // The change of this case publishes the signal directly instead of adding a source, so
         // one id can be announced again in pass after pass.
         m.subscriptions->subscribeToAssetSourceAdded([onCall](const std::string&) { onCall(); });
       },
       [](MiniEngine& m, Entity) { m.assets->addedSignal.publish("again"); }},
  };
  for (const Case& c : cases) {
    MiniEngine engine;
    const Entity a = engine.block("a");
    // Ends the frame of a's creation, so that the calls counted below come from `change` alone.
    engine.deliver();
    int calls = 0;
    bool feedback = true;
    c.subscribe(engine, a, [&] {
      ++calls;
      if (feedback) c.change(engine, a);
    });
    c.change(engine, a);
    engine.deliver();
    // The change made before the frame feeds the first pass, and calls one to nine feed passes two
    // to ten. The tenth call raises a change that this frame has no pass left for.
    EXPECT_EQ(calls, 10) << c.what;

    feedback = false;
    engine.deliver();
    // The change left by the tenth call arrives as the eleventh. With `feedback` off that call
    // raises nothing, so the frame after it is silent.
    EXPECT_EQ(calls, 11) << c.what;
    engine.deliver();
    EXPECT_EQ(calls, 11) << c.what;
  }
}

TEST(EventDelivery, BlockStateChangesTravelThroughTheQueueAndReachTheirBlocks) {
  MiniEngine engine;
  ecs::Registry& r = engine.scene->registry;
  const Entity a = engine.block("a");
  const Entity b = engine.block("b");
  const Entity c = engine.block("c");
  const Entity fill = r.create();
  // `fill` is not a block itself. Its connections name a and b, so a state change on `fill` is
  // expected to be reported for these two.
  r.emplace<designblocks::RenderBlockConnections>(fill, designblocks::RenderBlockConnections{{a, b}});
  engine.deliver();

  std::vector<std::vector<Entity>> all;
  std::vector<std::vector<Entity>> onlyB;
  std::vector<std::vector<Entity>> onlyC;
  engine.subscriptions->subscribeToBlockState({}, [&all](const std::vector<Entity>& v) { all.push_back(v); });
  engine.subscriptions->subscribeToBlockState({b}, [&onlyB](const std::vector<Entity>& v) { onlyB.push_back(v); });
  engine.subscriptions->subscribeToBlockState({c}, [&onlyC](const std::vector<Entity>& v) { onlyC.push_back(v); });

  // The removal is queued: nothing is collected before the frame ends.
  r.emplace<designblocks::PendingState>(fill);
  engine.deliver();
  // Gaining PendingState is a state change too, so its reports are cleared and only the removal
  // counts below. `onlyC` is left alone because it must stay empty through both frames.
  all.clear();
  onlyB.clear();
  r.remove<designblocks::PendingState>(fill);
  // Nothing is collected straight after the removal; the change reaches this set from the queue,
  // during delivery.
  EXPECT_TRUE(engine.impl().blockStateChangedBlocks.empty());
  engine.deliver();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], (std::vector<Entity>{a, b}));
  // The same change is cut down to the filter: the unfiltered subscriber gets a and b in one list,
  // this one gets b alone.
  EXPECT_EQ(onlyB, (std::vector<std::vector<Entity>>{{b}}));
  EXPECT_TRUE(onlyC.empty());

  // A change caused by a callback reaches subscribers in the next frame.
  bool once = true;
  engine.subscriptions->subscribeToEditorState([&] {
    // std::exchange returns the old value and stores false, so PendingState is added to c in the
    // first call only.
    if (std::exchange(once, false)) r.emplace<designblocks::PendingState>(c);
  });
  engine.raise(editor::EditorStateChangedEvent{});
  engine.deliver();
  EXPECT_TRUE(onlyC.empty());
  engine.deliver();
  // c has no connections and is reported as itself. The report comes a frame later because the
  // change has to pass through the queue, unlike an opacity write in a callback, which the next
  // pass of the same frame delivers.
  EXPECT_EQ(onlyC, (std::vector<std::vector<Entity>>{{c}}));
}

TEST(EventDelivery, NothingIsDeliveredWithoutAnEventBus) {
  // The services are put together by hand because MiniEngine brings an event dispatcher service,
  // the one thing that has to be absent here.
  core::ServiceRegistry services;
  auto& main = services.add(std::make_unique<entities::MainEntitiesService>());
  auto& scene = services.add(std::make_unique<entities::SceneEntitiesService>());
  auto& subscriptions = services.add(std::make_unique<EventSubscriptionService>(main, scene));
  int calls = 0;
  subscriptions.subscribe({}, [&calls](const std::vector<EntityEvent>&) { ++calls; });
  // No collector is connected in this setup, so the created block is entered directly.
  subscriptions.impl().createdBlocks.insert(scene.registry.create());
  EventDeliverySystem<> system;
  EXPECT_EQ(system.name, "qor::events::EventDeliverySystem<>");
  system.runIfDue(services);
  EXPECT_EQ(calls, 0);
  // The collected block is kept, not dropped, when delivery cannot take place.
  EXPECT_EQ(subscriptions.impl().createdBlocks.size(), 1u);
}

TEST(EventDelivery, EmptyCallbacksAreSkipped) {
  MiniEngine engine;
  int calls = 0;
  // This callback holds no function to call. Delivery has to pass over it and still reach the
  // working subscriber of the same kind.
  engine.subscriptions->subscribeToEditorState(NotificationCallback());
  engine.subscriptions->subscribeToEditorState([&calls] { ++calls; });
  // The block created below gives this empty callback an event too, so that skipping is tried for
  // block events as well as for plain notifications.
  engine.subscriptions->subscribe({}, BlockEventCallback());
  engine.block("a");
  engine.raise(editor::EditorStateChangedEvent{});
  EXPECT_NO_THROW(engine.deliver());
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace qor::events
