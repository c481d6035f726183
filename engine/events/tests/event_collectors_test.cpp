/*
 * Makes changes in a small engine and checks which of them the collectors keep and what
 * subscribers then receive. Registry edits, raised events and asset additions are collected as
 * they happen, and deliver() hands them over together, so several changes before one deliver() can
 * arrive as a single call. Tests therefore often deliver once to flush their set-up before they
 * subscribe or clear their log. Role changes take another path and reach their subscribers inside
 * raise(). Where it matters whether a change was collected or merely not delivered, a test reads
 * impl() before delivering.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ecs/meta_factory.h"
#include "engine/events/tests/events_fixture.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/reflection/component_registration.h"

namespace qor::events {
namespace {

using entities::Entity;

using testing::BlockEventLog;
using testing::created;
using testing::destroyed;
using testing::MiniEngine;
using testing::updated;

// Every case in the table makes one change that must not count as an update and returns the entity
// it concerns. The loop below then checks both ends of the path: the collected set before
// delivery, and the subscriber's log after it.
TEST(EventCollectors, OnlyLiveNonGeneratedDesignBlocksInOrdinaryWorkAreRecordedAsUpdated) {
  struct Case {
    const char* what;
    std::function<Entity(MiniEngine&)> change;  // answers the changed entity
  };
  const Case rejected[] = {
      {"not a design block",
       [](MiniEngine& m) {
         const Entity e = m.scene->registry.create();
         m.scene->registry.emplace<types::Opacity>(e);
         m.setOpacity(e, 0.5f);
         return e;
       }},
      {"generated block",
       [](MiniEngine& m) {
         const Entity e = m.block();
         m.scene->registry.emplace<designblocks::GeneratedDesignBlockTag>(e);
         m.setOpacity(e, 0.5f);
         return e;
       }},
      {"export set-up",
       [](MiniEngine& m) {
         const Entity e = m.block();
         // The mode is 1 only while the change is made and is back at 0 before delivery. The
         // update must therefore be turned away at the moment it happens; a filter applied only at
         // delivery would let it through.
         m.setMode(1);
         m.setOpacity(e, 0.5f);
         m.setMode(0);
         return e;
       }},
      {"thumbnail rendering",
       [](MiniEngine& m) {
         const Entity e = m.block();
         m.setMode(2);
         // Adds a tag instead of changing the opacity, so the mode is also shown to hold back
         // updates that come from tags.
         m.scene->registry.emplace<designblocks::HiddenTag>(e);
         m.setMode(0);
         return e;
       }},
      {"stale id",
       [](MiniEngine& m) {
         const Entity e = m.block();
         m.scene->destroyEntity(e);
         // The index is reused with a new version; an event naming the old
         // id must not count for the new block.
         const Entity reused = m.block();
         // Guards the case itself: if the index were not reused, the old id would match no live
         // block and the version check would go untested.
         EXPECT_EQ(ecs::entityIndex(reused), ecs::entityIndex(e));
         // Raised by hand, because the old entity is gone and can no longer be changed through the
         // registry.
         m.dispatchers->immediateDispatcher.trigger(entities::ComponentUpdatedEvent<types::Opacity>{e});
         return e;
       }},
  };
  for (const Case& c : rejected) {
    // A fresh engine for each case keeps the blocks and the mode of one case out of the next.
    MiniEngine engine;
    BlockEventLog log;
    engine.subscriptions->subscribe({}, log.callback());
    const Entity e = c.change(engine);
    EXPECT_FALSE(engine.impl().updatedBlocks.contains(e)) << c.what;
    engine.deliver();
    // The log may rightly hold creations or destructions, since the subscription was made before
    // the case created its block. Only the type Updated is ruled out, instead of expecting an
    // empty log.
    for (const auto& call : log.calls) {
      for (const EntityEvent& event : call) EXPECT_NE(event.type, EntityEventType::Updated) << c.what;
    }
  }
}

TEST(EventCollectors, TagsCountAsUpdatesIncludingTheTransformLock) {
  MiniEngine engine;
  const Entity a = engine.block("a");
  const Entity b = engine.block("b");
  // Flushes the two creations before anyone subscribes, so that the log below holds updates alone.
  engine.deliver();
  BlockEventLog log;
  engine.subscriptions->subscribe({}, log.callback());

  engine.scene->registry.emplace<designblocks::HiddenTag>(a);
  // Adding and removing the tag within one frame leaves the block as it was, yet it still counts
  // as updated. The two changes merge into one entry for the block.
  engine.scene->registry.remove<designblocks::HiddenTag>(a);
  engine.deliver();
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0], std::vector<EntityEvent>{updated(a)});

  // The lock's component events are not on the event bus; its changes
  // still reach block subscribers, locking and unlocking alike.
  engine.scene->registry.emplace<designblocks::TransformLockedTag>(b);
  engine.deliver();
  engine.scene->registry.remove<designblocks::TransformLockedTag>(b);
  engine.deliver();
  // The log is not cleared after the first part, so the total is three: one call for the hidden
  // tag, then one each for locking and unlocking.
  ASSERT_EQ(log.calls.size(), 3u);
  EXPECT_EQ(log.calls[1], std::vector<EntityEvent>{updated(b)});
  EXPECT_EQ(log.calls[2], std::vector<EntityEvent>{updated(b)});
}

TEST(EventCollectors, SelectionIsBothASelectionChangeAndABlockUpdate) {
  MiniEngine engine;
  const Entity a = engine.block("a");
  engine.deliver();
  int selections = 0;
  BlockEventLog log;
  engine.subscriptions->subscribeToSelectionChange([&selections] { ++selections; });
  engine.subscriptions->subscribe({}, log.callback());
  engine.scene->registry.emplace<selection::SelectedTag>(a);
  engine.deliver();
  engine.scene->registry.remove<selection::SelectedTag>(a);
  engine.deliver();
  // Selecting and deselecting are delivered separately, so each gives one selection notification
  // and one block update: two of both.
  EXPECT_EQ(selections, 2);
  EXPECT_EQ(log.calls, (std::vector<std::vector<EntityEvent>>{{updated(a)}, {updated(a)}}));
}

TEST(EventCollectors, CreationIsCancelledByALaterGeneratedTagOnly) {
  MiniEngine engine;
  ecs::Registry& r = engine.scene->registry;
  BlockEventLog log;
  engine.subscriptions->subscribe({}, log.callback());

  const Entity generatedAfter = engine.block("after");
  // The creation was already collected when this tag arrives, so the tag has to take it back out
  // before delivery.
  r.emplace<designblocks::GeneratedDesignBlockTag>(generatedAfter);
  const Entity generatedBefore = r.create();
  r.emplace<designblocks::DesignBlockType>(generatedBefore);
  // Here the generated tag is in place before DesignBlockTag, the reverse of the block above.
  // Nothing arrives afterwards to cancel the creation, so this block is reported although it is
  // generated.
  r.emplace<designblocks::GeneratedDesignBlockTag>(generatedBefore);
  r.emplace<designblocks::DesignBlockTag>(generatedBefore);
  engine.deliver();
  EXPECT_EQ(log.calls, (std::vector<std::vector<EntityEvent>>{{created(generatedBefore)}}));

  // Destruction is reported for design blocks that are not generated.
  const Entity plain = r.create();
  const Entity block = engine.block("block");
  engine.deliver();
  log.calls.clear();
  // Of the three destroyed entities, the first never was a design block and the second carries the
  // generated tag, which leaves one destruction to report.
  engine.scene->destroyEntity(plain);
  engine.scene->destroyEntity(generatedBefore);
  engine.scene->destroyEntity(block);
  engine.deliver();
  EXPECT_EQ(log.calls, (std::vector<std::vector<EntityEvent>>{{destroyed(block)}}));

  // Taking the tag off a live block reports nothing.
  const Entity kept = engine.block("kept");
  engine.deliver();
  log.calls.clear();
  r.remove<designblocks::DesignBlockTag>(kept);
  engine.deliver();
  EXPECT_TRUE(log.calls.empty());
}

TEST(EventCollectors, CameraUpdatesChangeTheZoomOutsideExportAndThumbnails) {
  MiniEngine engine;
  const Entity camera = engine.block("camera");
  engine.scene->registry.emplace<designblocks::Camera>(camera);
  engine.deliver();
  int zooms = 0;
  engine.subscriptions->subscribeToZoomLevel([&zooms] { ++zooms; });
  // Changes the camera and delivers in one step, so the counter can be checked right after each
  // call.
  auto zoom = [&](float level) {
    engine.scene->registry.patch<designblocks::Camera>(camera, [level](designblocks::Camera& c) { c.zoomLevel = level; });
    engine.deliver();
  };
  zoom(2.0f);
  EXPECT_EQ(zooms, 1);
  for (std::uint32_t mode : {1u, 2u}) {
    engine.setMode(mode);
    zoom(3.0f);
    engine.setMode(0);
    // Delivers again in ordinary mode to show that the zoom change was dropped, not put off until
    // the mode ended.
    engine.deliver();
    EXPECT_EQ(zooms, 1) << mode;
  }
}

TEST(EventCollectors, TheActiveSceneChangesOncePerLoadAndWhenTheSceneDiffers) {
  MiniEngine engine;
  ecs::Registry& r = engine.scene->registry;
  int changes = 0;
  engine.subscriptions->subscribeToActiveSceneChange([&changes] { ++changes; });
  // The block gets its UUID before SceneProps is added, so the UUID can be read when the scene is
  // noticed. The last part of the test covers a scene that has none.
  auto addScene = [&](const std::string& uuid) {
    const Entity e = engine.block(uuid);
    r.emplace<designblocks::SceneProps>(e);
    return e;
  };
  addScene("one");
  addScene("two");
  engine.deliver();
  // Two scenes added in one frame give a single notification, and the UUID remembered is that of
  // the later one.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(engine.impl().activeSceneUUID, "two");

  // The same scene again, while the check is armed: no change.
  addScene("two");
  engine.deliver();
  EXPECT_EQ(changes, 1);

  // After a load the same scene counts as a change, once.
  engine.subscriptions->forgetActiveScene();
  // Adding the scene twice shows that forgetting counts for one change only: the first add is
  // taken as new, the second matches the UUID just remembered, and the count goes from 1 to 2.
  addScene("two");
  addScene("two");
  engine.deliver();
  EXPECT_EQ(changes, 2);

  // A scene entity without a UUID is passed over.
  const Entity bare = r.create();
  r.emplace<designblocks::SceneProps>(bare);
  engine.deliver();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(engine.impl().activeSceneUUID, "two");
}

TEST(EventCollectors, ErrorStatesReportTheBlocksARenderBlockServesAndLogTheDiagnostic) {
  MiniEngine engine;
  ecs::Registry& r = engine.scene->registry;
  const Entity a = engine.block("a");
  const Entity b = engine.block("b");
  const Entity fill = r.create();
  // This entity is not a block itself; its connections name the blocks it serves, and those are
  // what subscribers must be told about.
  r.emplace<designblocks::RenderBlockConnections>(fill, designblocks::RenderBlockConnections{{a, b}});
  const Entity lonely = r.create();
  // Has an empty connection list, so its error adds no block to the report, but it is still
  // logged. That is why two log lines are expected below and only a and b as changed blocks.
  r.emplace<designblocks::RenderBlockConnections>(lonely);
  engine.deliver();
  std::vector<std::vector<Entity>> states;
  engine.subscriptions->subscribeToBlockState({}, [&states](const std::vector<Entity>& v) { states.push_back(v); });

  ::testing::internal::CaptureStderr();
  r.emplace<designblocks::ErrorState>(fill);
  r.emplace<designblocks::ErrorState>(lonely);
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  // Recorded at once, before the frame ends.
  EXPECT_EQ(engine.impl().blockStateChangedBlocks, (std::set<Entity>{a, b}));
  // The diagnostic must go through the engine's logger and not straight to the standard error
  // stream.
  EXPECT_EQ(stderrText, "");
  ASSERT_EQ(engine.logger->lines.size(), 2u);
  EXPECT_NE(engine.logger->lines[0].find("EventSubscriptionService::initEventCallbacks errorStateChanged"),
            std::string::npos);
  engine.deliver();
  EXPECT_EQ(states, (std::vector<std::vector<Entity>>{{a, b}}));

  // A render block destroyed in the frame: its queued removal names a dead
  // entity and is passed over.
  engine.scene->destroyEntity(fill);
  engine.deliver();
  // Still the one call from before: a dead render block can no longer be traced to the blocks it
  // served.
  EXPECT_EQ(states.size(), 1u);
}

TEST(EventCollectors, RoleSubscribersAreCalledAtOnceAndMayUnsubscribeThemselves) {
  MiniEngine engine;
  std::vector<core::EditorRole> seen;
  int others = 0;
  Subscription self = 0;
  // The callback captures self by reference because the id is known only after
  // subscribeToRoleChange returns. It is set in time, since the callback first runs at the raise
  // below.
  self = engine.subscriptions->subscribeToRoleChange([&](core::EditorRole role) {
    seen.push_back(role);
    (void)engine.subscriptions->unsubscribe(self);
  });
  engine.subscriptions->subscribeToRoleChange([&others](core::EditorRole) { ++others; });
  engine.raise(settings::RoleChangedEvent{core::EditorRole::Viewer});
  EXPECT_EQ(seen, std::vector<core::EditorRole>{core::EditorRole::Viewer});
  // The second subscriber is still called although the first removed itself during the same round,
  // so the removal must not upset the walk over the remaining subscribers.
  EXPECT_EQ(others, 1);
  engine.raise(settings::RoleChangedEvent{core::EditorRole::Adopter});
  // A delivery after the second role change adds no further calls: the counts stay at one and two,
  // so role changes are not also queued for the end of the frame.
  engine.deliver();
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(others, 2);
}

// A props component made known to reflection as derived from the base of
// all block props: its updates count as block updates with no list of
// their own.
struct GlowProps : designblocks::BaseDesignBlockProps {
  float size = 1.0f;
};

TEST(EventCollectors, ReflectedBlockPropsReportTheirUpdates) {
  ecs::meta<designblocks::BaseDesignBlockProps>();
  // Registration comes before the engine is built because initEventCallbacks requires all
  // reflection data to be in place when it runs. A props type registered later could be missed.
  reflection::MetaComponent<GlowProps>("test/events/GlowProps")
      .base<designblocks::BaseDesignBlockProps>()
      .member<&GlowProps::size>("size");
  MiniEngine engine;
  // Put on the event bus as the engine does for every props type.
  engine.wire<GlowProps>();
  ecs::Registry& r = engine.scene->registry;
  const Entity a = engine.block("a");
  r.emplace<GlowProps>(a);
  engine.deliver();
  BlockEventLog log;
  engine.subscriptions->subscribe({}, log.callback());
  r.patch<GlowProps>(a, [](GlowProps& g) { g.size = 2.0f; });
  engine.deliver();
  EXPECT_EQ(log.calls, (std::vector<std::vector<EntityEvent>>{{updated(a)}}));
}

TEST(EventCollectors, NothingIsCollectedOnceTheLifetimeIsDisposed) {
  MiniEngine engine;
  const Entity a = engine.block("a");
  engine.deliver();
  BlockEventLog log;
  int editorChanges = 0;
  std::vector<std::string> sources;
  engine.subscriptions->subscribe({}, log.callback());
  engine.subscriptions->subscribeToEditorState([&editorChanges] { ++editorChanges; });
  engine.subscriptions->subscribeToAssetSourceAdded([&sources](const std::string& id) { sources.push_back(id); });
  engine.lifeTime.dispose();

  // The changes from here to the delivery come from different sources: a component event on the
  // bus, the lock tag that is not on the bus, a raised editor event, the asset registry and the
  // destruction of an entity. Together they show that disposing cuts each of these connections,
  // while the subscriptions themselves remain.
  engine.setOpacity(a, 0.3f);
  engine.scene->registry.emplace<designblocks::TransformLockedTag>(a);
  engine.raise(editor::EditorStateChangedEvent{});
  engine.assets->add("late", testing::emptyAssetSource());
  engine.scene->destroyEntity(a);
  engine.deliver();
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(editorChanges, 0);
  EXPECT_TRUE(sources.empty());
  // The collectors were the only listeners on the bus.
  EXPECT_EQ(engine.dispatchers->immediateDispatcher.sink<entities::ComponentUpdatedEvent<types::Opacity>>().size(),
            0u);
}

TEST(EventCollectors, EnginesSideBySideCollectOnlyTheirOwnChanges) {
  MiniEngine first;
  MiniEngine second;
  BlockEventLog firstLog;
  BlockEventLog secondLog;
  first.subscriptions->subscribe({}, firstLog.callback());
  second.subscriptions->subscribe({}, secondLog.callback());
  const Entity a = first.block("a");
  first.deliver();
  // Both engines deliver, so the empty second log means that nothing was collected there, not that
  // nothing was handed over yet.
  second.deliver();
  EXPECT_EQ(firstLog.calls, (std::vector<std::vector<EntityEvent>>{{created(a)}}));
  EXPECT_TRUE(secondLog.calls.empty());

  // Disposing one engine's connections leaves the other's working.
  first.lifeTime.dispose();
  const Entity b = second.block("b");
  second.deliver();
  EXPECT_EQ(secondLog.calls, (std::vector<std::vector<EntityEvent>>{{created(b)}}));
}

TEST(EventCollectors, ACollectorOutlivingItsServiceDoesNothing) {
  MiniEngine engine;
  const Entity a = engine.block("a");
  engine.deliver();
  BlockEventLog log;
  engine.subscriptions->subscribe({}, log.callback());
  // A second service whose collectors stay connected after it is gone.
  auto lone = std::make_unique<EventSubscriptionService>(*engine.main, *engine.scene);
  // Separate from the engine's own lifetime, so these connections stay in place after the service
  // is reset and can be disposed on their own at the end.
  utils::LifeTime lifeTime;
  lone->initEventCallbacks(engine.services, lifeTime);
  const std::weak_ptr<EventSubscriptionService::Impl> loneState = lone->impl().weak_from_this();
  lone.reset();
  // The connected collectors do not keep the service's state alive.
  EXPECT_TRUE(loneState.expired());
  // These changes reach the leftover collectors as well as those of the engine's own service. The
  // leftover ones must find their state expired and return, while the engine's service still
  // reports the block, once for the whole frame.
  engine.setOpacity(a, 0.9f);
  engine.scene->registry.emplace<designblocks::SceneProps>(a);
  engine.raise(settings::RoleChangedEvent{core::EditorRole::Viewer});
  engine.deliver();
  EXPECT_EQ(log.calls, (std::vector<std::vector<EntityEvent>>{{updated(a)}}));
  lifeTime.dispose();
}

TEST(EventCollectors, AListenerBelongsToItsEngineAndIsFreedWithItsConnection) {
  // The listener's copy lives in this engine's dispatcher, not in a store
  // shared by the process: disposing its connection frees it, and another
  // engine never calls it.
  auto calls = std::make_shared<int>(0);
  MiniEngine first;
  MiniEngine second;
  entities::ConnectionDisposable connection = first.dispatchers->addImmediateListener<editor::EditorStateChangedEvent>(
      [calls](const editor::EditorStateChangedEvent&) { ++*calls; });
  // One reference is the local one and the other is held by the listener kept in the dispatcher.
  // The count falling back to 1 after dispose() proves that this copy was destroyed, not just
  // disconnected.
  EXPECT_EQ(calls.use_count(), 2);
  first.raise(editor::EditorStateChangedEvent{});
  second.raise(editor::EditorStateChangedEvent{});
  EXPECT_EQ(*calls, 1);
  connection.dispose();
  EXPECT_EQ(calls.use_count(), 1);
  first.raise(editor::EditorStateChangedEvent{});
  EXPECT_EQ(*calls, 1);
}

}  // namespace
}  // namespace qor::events
