/*
 * Checks how component changes in a scene registry turn into events, heard through the service's
 * own signals or through the immediate and queued dispatchers. A log writes each event as a line
 * of text, so expectations compare whole lists, order and repeats included. The tests also pin
 * down how long bridges and connections live, who ends them, and that muted changes stay silent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/entities/component_events.h"
#include "engine/entities/tests/held_connections.h"

namespace qor::entities {
namespace {

struct Size {
  float w = 0;
};
struct Selected {};
// No listener is attached for this type, so adding it must leave the Size log empty.
struct Unbridged {
  int v = 0;
};

// Listens to the change signals, the immediate dispatcher or the queued
// dispatcher and records "<where>:<kind>:<entity index>[:present|:absent]".
struct Log {
  std::vector<std::string> lines;
  // Borrowed, and needed by the first event: presence reads the registry through it.
  BaseEntitiesService* service = nullptr;
  std::string where;

  // Looks at the registry when the event is delivered, not when the change happened. A queued
  // event can therefore report a component as absent that was there when the event was raised.
  std::string presence(Entity e) const {
    return service->registry.allOf<Size>(e) ? ":present" : ":absent";
  }
  void added(const ComponentAddedEvent<Size>& ev) { record("added", ev.entity); }
  void updated(const ComponentUpdatedEvent<Size>& ev) { record("updated", ev.entity); }
  void removed(const ComponentRemovedEvent<Size>& ev) { record("removed", ev.entity); }
  void record(const char* kind, Entity e) {
    lines.push_back(where + ":" + kind + ":" + std::to_string(ecs::entityIndex(e)) + presence(e));
  }
};

// The returned connection handles are dropped, which does not disconnect: the log keeps listening
// after this function returns.
void listenSignals(SceneEntitiesService& service, Log& log) {
  log.service = &service;
  log.where = "signal";
  ecs::Sink{service.getComponentAddedSignal<Size>()}.connect<&Log::added>(log);
  ecs::Sink{service.getComponentUpdatedSignal<Size>()}.connect<&Log::updated>(log);
  ecs::Sink{service.getComponentRemovedSignal<Size>()}.connect<&Log::removed>(log);
}

void listenDispatcher(ecs::Dispatcher& dispatcher, SceneEntitiesService& service, Log& log, std::string where) {
  log.service = &service;
  log.where = std::move(where);
  // The order of these three sinks shows in queued delivery, which walks handlers newest first:
  // removed, then updated, then added.
  dispatcher.sink<ComponentAddedEvent<Size>>().connect<&Log::added>(log);
  dispatcher.sink<ComponentUpdatedEvent<Size>>().connect<&Log::updated>(log);
  dispatcher.sink<ComponentRemovedEvent<Size>>().connect<&Log::removed>(log);
}

TEST(ComponentEvents, RegistryOperationsRaiseTheRightChangeKind) {
  struct Case {
    const char* name;
    // Runs before the log listens, so its own changes are not part of the expected lines.
    std::function<void(ecs::Registry&, Entity)> setup;
    std::function<void(SceneEntitiesService&, Entity)> act;
    std::vector<std::string> expected;
  };
  // For the cases that need the entity to start without a Size.
  const auto none = [](ecs::Registry&, Entity) {};
  const auto withSize = [](ecs::Registry& r, Entity e) { r.emplace<Size>(e, 1.f); };
  const std::vector<Case> cases = {
      {"emplace", none, [](SceneEntitiesService& s, Entity e) { s.registry.emplace<Size>(e); },
       {"signal:added:0:present"}},
      {"replace", withSize, [](SceneEntitiesService& s, Entity e) { s.registry.replace<Size>(e, 2.f); },
       {"signal:updated:0:present"}},
      {"patch without change", withSize,
       [](SceneEntitiesService& s, Entity e) { s.registry.patch<Size>(e, [](Size&) {}); },
       {"signal:updated:0:present"}},
      {"two patches", withSize,
       [](SceneEntitiesService& s, Entity e) {
         // Changes are not merged: two patches in a row give two updated lines.
         s.registry.patch<Size>(e, [](Size& v) { v.w = 3; });
         s.registry.patch<Size>(e, [](Size& v) { v.w = 4; });
       },
       {"signal:updated:0:present", "signal:updated:0:present"}},
      {"emplace-or-replace present", withSize,
       [](SceneEntitiesService& s, Entity e) { s.registry.emplaceOrReplace<Size>(e, 5.f); },
       {"signal:updated:0:present"}},
      {"emplace-or-replace absent", none,
       [](SceneEntitiesService& s, Entity e) { s.registry.emplaceOrReplace<Size>(e, 5.f); },
       {"signal:added:0:present"}},
      {"remove", withSize, [](SceneEntitiesService& s, Entity e) { s.registry.remove<Size>(e); },
       {"signal:removed:0:present"}},
      {"destroy entity", withSize, [](SceneEntitiesService& s, Entity e) { s.destroyEntity(e); },
       {"signal:removed:0:present"}},
      {"clear storage", withSize, [](SceneEntitiesService& s, Entity) { s.registry.clear<Size>(); },
       {"signal:removed:0:present"}},
      {"clear service", withSize, [](SceneEntitiesService& s, Entity) { s.clear(); }, {"signal:removed:0:present"}},
      {"other type", none, [](SceneEntitiesService& s, Entity e) { s.registry.emplace<Unbridged>(e); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new service for each case makes the first entity index 0, which the expected lines rely
    // on.
    SceneEntitiesService service;
    const Entity e = service.registry.create();
    c.setup(service.registry, e);
    Log log;
    // Attached after the setup. Were it earlier, the remove case would begin with
    // signal:added:0:present from the emplace in withSize.
    listenSignals(service, log);
    c.act(service, e);
    // The removal cases expect :present, so the removed signal must fire while the component can
    // still be read.
    EXPECT_EQ(log.lines, c.expected);
  }
}

TEST(ComponentEvents, AskingForASignalMakesTheStorageAndBridgesOncePerListenerlessRequest) {
  SceneEntitiesService service;
  // The look-up does not create the storage; the request for a signal below does.
  EXPECT_EQ(service.registry.findStorage<Size>(), nullptr);
  auto& added = service.getComponentAddedSignal<Size>();
  EXPECT_NE(service.registry.findStorage<Size>(), nullptr);
  // The one connection is the bridge from the storage to the added signal.
  EXPECT_EQ(testing::heldConnections(service.lifeTime), 1u);

  Log log;
  log.service = &service;
  log.where = "signal";
  ecs::Connection c = ecs::Sink{added}.connect<&Log::added>(log);
  EXPECT_EQ(&service.getComponentAddedSignal<Size>(), &added);
  EXPECT_EQ(testing::heldConnections(service.lifeTime), 1u);  // has a listener: no new bridge

  // Without listeners the bridge stays; asking again bridges anew, replacing
  // it, and adds one more connection to the lifetime.
  c.release();
  service.getComponentAddedSignal<Size>();
  EXPECT_EQ(testing::heldConnections(service.lifeTime), 2u);
  // The lifetime holds two connections but the storage has one listener, so the emplace below is
  // logged once, not twice.
  EXPECT_EQ(service.registry.storage<Size>().onConstruct().size(), 1u);
  ecs::Sink{added}.connect<&Log::added>(log);
  service.registry.emplace<Size>(service.registry.create());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"signal:added:0:present"}));

  // Disposing the lifetime cuts the bridge.
  service.lifeTime.dispose();
  // The log is still connected to the signal, but nothing carries storage changes to it any more,
  // so the count stays at one.
  service.registry.emplace<Size>(service.registry.create());
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(ComponentEvents, TypeErasedAndTypedSignalsShareOneStorageBridgePerKind) {
  SceneEntitiesService service;
  Log typed;
  listenSignals(service, typed);
  std::vector<std::string> erased;
  // The type-erased signal passes the entity and nothing about the kind of change, so each probe
  // carries its own label.
  struct Probe {
    std::vector<std::string>* out;
    std::string kind;
    void seen(Entity e) { out->push_back(kind + ":" + std::to_string(ecs::entityIndex(e))); }
  };
  Probe added{&erased, "added"}, removed{&erased, "removed"};
  ecs::Sink{service.getComponentChangeSignal<Size>(ComponentChange::Added)}.connect<&Probe::seen>(added);
  ecs::Sink{service.getComponentChangeSignal<Size>(ComponentChange::Removed)}.connect<&Probe::seen>(removed);
  // The typed log and the probe both hang on this single storage listener; a second one would
  // double the lines.
  EXPECT_EQ(service.registry.storage<Size>().onConstruct().size(), 1u);
  EXPECT_EQ(service.registry.storage<Size>().onDestroy().size(), 1u);

  // Takes index 0, so the entity under test has index 1 in the expected lines.
  service.registry.create();
  const Entity e = service.registry.create();
  service.registry.emplace<Size>(e);
  service.registry.remove<Size>(e);
  {
    // The mute silences both forms of the signal: this third change appears in neither list.
    ComponentEventsMute mute(service);
    service.registry.emplace<Size>(e);
  }
  EXPECT_EQ(erased, (std::vector<std::string>{"added:1", "removed:1"}));
  EXPECT_EQ(typed.lines, (std::vector<std::string>{"signal:added:1:present", "signal:removed:1:present"}));
}

TEST(ComponentEvents, ResetKeepsChangeListeners) {
  SceneEntitiesService service;
  Log log;
  listenSignals(service, log);
  service.registry.emplace<Size>(service.registry.create());
  // The reset removes the component of entity 0, which gives the second line, and lets the next
  // entity have index 0 again.
  service.reset();
  service.registry.emplace<Size>(service.registry.create());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"signal:added:0:present", "signal:removed:0:present",
                                                 "signal:added:0:present"}));
}

// Attaches one log to each dispatcher but does not connect the service to them. Each test does
// that wiring itself, so it can choose who owns the connections.
struct Wiring : ::testing::Test {
  SceneEntitiesService service;
  events::EventDispatcherService dispatchers;
  Log immediate;
  Log queued;
  void SetUp() override {
    listenDispatcher(dispatchers.immediateDispatcher, service, immediate, "now");
    listenDispatcher(dispatchers.queuedDispatcher, service, queued, "frame");
  }
};

TEST_F(Wiring, AddedThenRemovedInOneFrameReachesBothSpeeds) {
  utils::LifeTime engineLifeTime;
  connectComponentEvents<Size>(engineLifeTime, service, dispatchers);
  // One connection for each kind of change: added, updated and removed.
  EXPECT_EQ(testing::heldConnections(engineLifeTime), 3u);
  const Entity e = service.registry.create();
  service.registry.emplace<Size>(e);
  service.registry.remove<Size>(e);
  EXPECT_EQ(immediate.lines, (std::vector<std::string>{"now:added:0:present", "now:removed:0:present"}));
  // The immediate log already has both lines, while the queue holds its two events until update is
  // called.
  EXPECT_TRUE(queued.lines.empty());
  EXPECT_EQ(dispatchers.queuedDispatcher.size(), 2u);
  dispatchers.queuedDispatcher.update();
  // Delivered at frame time: the component is gone by then. Handlers are
  // walked newest first (the removed handler was made last).
  EXPECT_EQ(queued.lines, (std::vector<std::string>{"frame:removed:0:absent", "frame:added:0:absent"}));

  // Disposing the owner ends forwarding.
  engineLifeTime.dispose();
  // This would be a third immediate line if the forwarding were still connected.
  service.registry.emplace<Size>(e);
  EXPECT_EQ(immediate.lines.size(), 2u);
  EXPECT_EQ(dispatchers.queuedDispatcher.size(), 0u);
}

TEST_F(Wiring, WiringTwiceDeliversOnceAndEitherSetEndsForwarding) {
  std::vector<ecs::Connection> first, second;
  // The connections are handed to the callback, so the caller decides when forwarding ends.
  registerComponentEvents<Size>(service, dispatchers, [&](const std::vector<ecs::Connection>& c) { first = c; });
  registerComponentEvents<Size>(service, dispatchers, [&](const std::vector<ecs::Connection>& c) { second = c; });
  ASSERT_EQ(first.size(), 3u);
  const Entity e = service.registry.create();
  service.registry.emplace<Size>(e);
  // The second wiring takes the place of the first instead of adding to it, so one emplace gives
  // one line and one queued event.
  EXPECT_EQ(immediate.lines, (std::vector<std::string>{"now:added:0:present"}));
  EXPECT_EQ(dispatchers.queuedDispatcher.size(), 1u);
  // Disposing the older set is enough to stop forwarding, although the newer set is still held.
  // The patch below leaves the count at one.
  ConnectionDisposable(std::move(first)).dispose();
  service.registry.patch<Size>(e);
  EXPECT_EQ(immediate.lines.size(), 1u);
}

TEST_F(Wiring, EmptySinkThrowsAfterConnecting) {
  // The braces make an empty callback, and calling it throws. By then the forwarding is connected,
  // so the emplace below still arrives.
  EXPECT_THROW(registerComponentEvents<Size>(service, dispatchers, {}), std::bad_function_call);
  service.registry.emplace<Size>(service.registry.create());
  EXPECT_EQ(immediate.lines.size(), 1u);
}

TEST_F(Wiring, MutedChangesRaiseNothingAtAnySpeedAndNestedMutesRestore) {
  utils::LifeTime engineLifeTime;
  connectComponentEvents<Size>(engineLifeTime, service, dispatchers);
  Log direct;
  // Listens at the signals as well, to show that a mute stops changes there and not just at the
  // dispatchers.
  listenSignals(service, direct);
  const Entity e = service.registry.create();
  {
    ComponentEventsMute outer(service);
    {
      ComponentEventsMute inner(service);
      service.registry.emplace<Size>(e);
    }
    // The inner mute must put back the state it found; simply clearing the flag would let the
    // patch and the remove below be heard.
    EXPECT_TRUE(service.componentEventsMuted);  // the inner mute ended, the outer one holds
    service.registry.patch<Size>(e);
    // Leaves the entity without a Size, so that the emplace after the mutes counts as an add
    // again.
    service.registry.remove<Size>(e);
  }
  EXPECT_FALSE(service.componentEventsMuted);
  EXPECT_TRUE(direct.lines.empty());
  EXPECT_TRUE(immediate.lines.empty());
  EXPECT_EQ(dispatchers.queuedDispatcher.size(), 0u);

  try {
    ComponentEventsMute mute(service);
    // Leaves the scope by an exception, to show that the mute ends during unwinding too.
    throw std::runtime_error("update failed");
  } catch (const std::runtime_error&) {
  }
  service.registry.emplace<Size>(e);
  // Exactly one line: changes made under a mute are dropped, not kept for later delivery.
  EXPECT_EQ(direct.lines, (std::vector<std::string>{"signal:added:0:present"}));
  EXPECT_EQ(immediate.lines.size(), 1u);
  EXPECT_EQ(dispatchers.queuedDispatcher.size(), 1u);
}

TEST_F(Wiring, DestroyingAnEntityRaisesRemovedForEachBridgedTypeWhileReadable) {
  utils::LifeTime engineLifeTime;
  connectComponentEvents<Size>(engineLifeTime, service, dispatchers);
  connectComponentEvents<Selected>(engineLifeTime, service, dispatchers);
  std::vector<std::string> selectedRemoved;
  // The shared log handles Size events alone, so Selected needs a listener of its own that checks
  // presence in the registry.
  struct SelectedProbe {
    std::vector<std::string>* out;
    ecs::Registry* registry;
    void removed(const ComponentRemovedEvent<Selected>& ev) {
      out->push_back(registry->allOf<Selected>(ev.entity) ? "selected:present" : "selected:absent");
    }
  } probe{&selectedRemoved, &service.registry};
  dispatchers.immediateDispatcher.sink<ComponentRemovedEvent<Selected>>().connect<&SelectedProbe::removed>(probe);
  const Entity e = service.registry.create();
  service.registry.emplace<Size>(e);
  service.registry.emplace<Selected>(e);
  // Drops the line of the emplace above, so that what remains comes from the destruction.
  immediate.lines.clear();
  service.destroyEntity(e);
  EXPECT_EQ(immediate.lines, (std::vector<std::string>{"now:removed:0:present"}));
  // Each bridged type gets one removed event, and its component is still in the registry when the
  // handler runs.
  EXPECT_EQ(selectedRemoved, (std::vector<std::string>{"selected:present"}));
}

TEST_F(Wiring, UpdateSubscriptionOwnsItsAdapter) {
  utils::LifeTime engineLifeTime;
  connectComponentEvents<Size>(engineLifeTime, service, dispatchers);
  const Entity e = service.registry.create();
  service.registry.emplace<Size>(e);
  std::vector<Entity> seen;
  {
    // The callback takes the event without a component type, while the dispatcher sends the Size
    // event. The adapter between them lives in the returned subscription, which must therefore be
    // kept as long as the callback is wanted.
    ConnectionDisposable subscription = subscribeComponentUpdated<Size>(
        dispatchers.immediateDispatcher, [&seen](const ComponentUpdatedEvent<void>& ev) { seen.push_back(ev.entity); });
    ConnectionDisposable queuedSubscription = subscribeComponentUpdated<Size>(
        dispatchers.queuedDispatcher, [&seen](const ComponentUpdatedEvent<void>& ev) { seen.push_back(ev.entity); });
    service.registry.patch<Size>(e);
    // The patch itself calls the immediate callback; the queued one adds the second entry after
    // update.
    EXPECT_EQ(seen, (std::vector<Entity>{e}));
    dispatchers.queuedDispatcher.update();
    EXPECT_EQ(seen, (std::vector<Entity>{e, e}));
  }
  // Both subscriptions went away with their adapters.
  service.registry.patch<Size>(e);
  // Delivers the patch made after the scope ended. A subscription that had survived would raise
  // the count above two.
  dispatchers.queuedDispatcher.update();
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(dispatchers.immediateDispatcher.sink<ComponentUpdatedEvent<Size>>().size(), 1u);  // the test's own Log
}

}  // namespace
}  // namespace qor::entities
