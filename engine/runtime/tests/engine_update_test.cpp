// One frame: the clock, the passes per command batch and their hooks, the
// changed flag, the batch limit, and what a failing pass leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/execute.h"
#include "engine/commands/render_to_screen_command.h"
#include "engine/entities/entity_destroy_system.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/scene_passes.h"
#include "engine/entities/update_time_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"

namespace qor {
namespace {

using commands::CommandBuffer;
using commands::CommandQueue;
using testing::EngineHarness;

// A callback for commands whose answer does not matter.
commands::CommandCallback ignoredAnswer() {
  // Still a real command to the engine: an entity that carries this callback makes the update
  // report a change, unlike a pure render request.
  return commands::CommandCallback{[](const Result<ecs::MetaAny>&) {}};
}

// Counts the hooks it receives; registered last, so it is called first.
class HookCounter final : public core::Service<HookCounter> {
 public:
  // The count goes up before the callback runs, so code in onPre already sees the current pass
  // included. postUpdate keeps the same order.
  void preUpdate() override {
    ++pre;
    if (onPre) onPre();
  }
  void postUpdate() override {
    ++post;
    if (onPost) onPost();
  }
  int pre = 0;
  int post = 0;
  // Both callbacks are empty by default and tested before the call, so a bench that only counts
  // need not set them. They run once per pass, not once per update.
  std::function<void()> onPre;
  std::function<void()> onPost;
};

// An engine with a hook counter and helpers to queue commands and to run
// code in every pass.
struct UpdateBench {
  // The service registry takes ownership of the counter; `hooks` is a reference into it and is
  // valid as long as the harness keeps its services.
  UpdateBench() : hooks(harness.services().add(std::make_unique<HookCounter>())) {}

  CommandQueue& queue() { return harness.services().get<CommandQueue>(); }
  entities::MainEntitiesService& main() { return harness.main(); }
  entities::SceneEntitiesService& scene() { return harness.scene(); }

  // A command entity of the main registry in a batch of its own.
  template <typename... Components>
  entities::Entity queueCommand(Components... components) {
    // The components are emplaced in argument order before the entity is enqueued. Since the
    // buffer holds one entity, three calls make three batches and therefore three passes.
    const entities::Entity entity = main().registry.create();
    (main().registry.emplace<Components>(entity, std::move(components)), ...);
    queue().enqueue(CommandBuffer{entity});
    return entity;
  }

  // Runs `body` as the first entry of every pass.
  void runFirstInEveryPass(std::function<void()> body) {
    // The probe ignores the service registry it is handed; a body reaches the engine through what
    // it captured. Captured locals must outlive the last update of the test.
    auto probe = std::make_shared<entities::FunctionalSystem>(
        [body = std::move(body)](core::ServiceRegistry&) { body(); }, "Probe");
    // Pushed to the front of the top-level list, the probe sees the state of a pass before any
    // other system has touched it, for example the committed tags while their entities still
    // exist.
    harness.systems().systems.push_front(probe);
  }

  // Declared before `hooks`: members are initialised in declaration order, and the constructor
  // obtains `hooks` from the services of the harness.
  EngineHarness harness;
  HookCounter& hooks;
};

// The bench is a base class so that test bodies can use its helpers unqualified. It stays separate
// from the fixture so that a table-driven test can build one bench per case.
class UpdateTest : public ::testing::Test, public UpdateBench {};

TEST_F(UpdateTest, TheFirstUpdateStartsTheClock) {
  auto& clock = harness.services().get<transitions::UpdateTimeService>();
  // Zero means that the clock has not started; building the engine alone does not start it.
  EXPECT_EQ(clock.startTime, 0u);
  harness.engine().update();
  EXPECT_NE(clock.startTime, 0u);
  // On the first update the start time and the last update time coincide, so there is no elapsed
  // time and no step yet.
  EXPECT_EQ(clock.elapsedTime, 0.0);
  EXPECT_EQ(clock.deltaTime, 0.0);
  EXPECT_GE(clock.updateDuration, 0.0);
  const std::uint64_t first = clock.lastUpdateTime;
  harness.engine().update();
  // Not strictly greater, because two updates in quick succession may read the same clock value.
  EXPECT_GE(clock.lastUpdateTime, first);
  EXPECT_GE(clock.deltaTime, 0.0);
  // The time stamps are integers and the elapsed time is their difference divided by 1e9: a
  // difference of 2,500,000,000 gives 2.5.
  EXPECT_DOUBLE_EQ(clock.elapsedTime, static_cast<double>(clock.lastUpdateTime - clock.startTime) / 1e9);
}

TEST_F(UpdateTest, OnePassPerBatchInQueueOrder) {
  std::vector<std::vector<entities::Entity>> committedPerPass;
  runFirstInEveryPass([this, &committedPerPass] {
    // The committed entities are copied out, because they are destroyed when their pass ends and
    // the storage would be empty by the time the test compares.
    const auto& committed = main().registry.storage<commands::CommittedTag>();
    committedPerPass.emplace_back(committed.packed().begin(), committed.packed().end());
  });

  int notifications = 0;
  // The cast is to a reference, so a final system that is not a group throws std::bad_cast here
  // instead of passing on a null pointer.
  auto& notificationGroup = dynamic_cast<entities::SystemGroup&>(harness.engine().getFinalSystem());
  notificationGroup.addSystem(std::make_unique<entities::FunctionalSystem>(
      [&notifications](core::ServiceRegistry&) { ++notifications; }, "Notification probe"));

  // With nothing queued the update still runs one pass, and the probe records one empty list for
  // it.
  harness.engine().update();
  EXPECT_EQ(hooks.pre, 1);
  EXPECT_EQ(hooks.post, 1);
  EXPECT_EQ(notifications, 1);
  ASSERT_EQ(committedPerPass.size(), 1u);
  EXPECT_TRUE(committedPerPass[0].empty());

  // Cleared so that the list below describes the second update alone. The hook and notification
  // counts are not reset and go on from 1.
  committedPerPass.clear();
  const entities::Entity a = queueCommand(ignoredAnswer());
  const entities::Entity b = queueCommand(ignoredAnswer());
  const entities::Entity c = queueCommand(ignoredAnswer());
  harness.engine().update();
  // One pass from the first update plus three for the batches of a, b and c. There is no extra
  // empty pass when batches are waiting.
  EXPECT_EQ(hooks.pre, 4);
  EXPECT_EQ(hooks.post, 4);
  EXPECT_EQ(committedPerPass, (std::vector<std::vector<entities::Entity>>{{a}, {b}, {c}}));
  // The events of the frame are delivered once, after the last pass.
  EXPECT_EQ(notifications, 2);
  // Destroyed at the end of their pass.
  for (const entities::Entity e : {a, b, c}) EXPECT_FALSE(main().registry.valid(e));
}

TEST_F(UpdateTest, ABatchQueuedDuringAPassRunsInTheSameUpdate) {
  int passes = 0;
  bool queued = false;
  runFirstInEveryPass([&] {
    ++passes;
    // Without the flag each pass would queue another batch, and the update would go on until it
    // reached its batch limit.
    if (!queued) {
      queued = true;
      queue().enqueue(CommandBuffer{});
    }
  });
  harness.engine().update();
  // The first pass runs with an empty queue and enqueues the batch; the second is the one for that
  // batch. An empty buffer is enough to get a pass.
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(hooks.pre, 2);
}

// Registers a command without arguments whose body runs `body`.
void registerCommand(core::ServiceRegistry& services, const std::string& name,
                     std::function<void(commands::CallbackFn)> body) {
  // The empty list and the default MetaType declare no parameters and no result type. The adapter
  // drops the services and arguments and moves the callback into the body, which has to call it
  // for the command to be answered.
  commands::CommandRegistry::create(services).add(
      name, std::make_unique<commands::Command>(
                std::vector<reflection::MetaType>{}, reflection::MetaType{},
                [body = std::move(body)](core::ServiceRegistry&, const commands::Arguments&,
                                         commands::CallbackFn callback) { body(std::move(callback)); }));
}

TEST_F(UpdateTest, CommandCallbacksArriveInCallOrderWithinOneUpdate) {
  std::vector<std::string> answered;
  // The name is captured by value because the returned callback runs during the update, long after
  // this call has returned. `answered` is captured by reference and outlives it.
  auto answer = [&answered](std::string name) {
    return [&answered, name](const Result<ecs::MetaAny>& result) {
      EXPECT_TRUE(result.hasValue());
      answered.push_back(name);
    };
  };
  core::ServiceRegistry& services = harness.services();
  registerCommand(services, "test/first", [&](commands::CallbackFn callback) {
    callback(ecs::MetaAny());
    // Executing from inside a running command queues another one rather than running it on the
    // spot. The fatal assertion is allowed here because the lambda returns void.
    ASSERT_TRUE(execute(services, "test/queuedByFirst", {}, answer("queuedByFirst")).hasValue());
  });
  registerCommand(services, "test/queuedByFirst", [](commands::CallbackFn callback) { callback(ecs::MetaAny()); });
  registerCommand(services, "test/second", [](commands::CallbackFn callback) { callback(ecs::MetaAny()); });

  ASSERT_TRUE(harness.engine().execute("test/first", {}, answer("first")).hasValue());
  ASSERT_TRUE(harness.engine().execute("test/second", {}, answer("second")).hasValue());
  // execute() has only queued so far; the answers come from the update.
  EXPECT_TRUE(answered.empty());
  EXPECT_TRUE(harness.engine().update());
  // "test/second" was queued before the update began, so the command that "test/first" queues
  // while running lands behind it and is answered third, still in the same update.
  EXPECT_EQ(answered, (std::vector<std::string>{"first", "second", "queuedByFirst"}));
}

// A plain TEST, since the loop builds a fresh bench for each case and a fixture would add an
// engine that no case uses.
TEST(EngineUpdateTest, WhatMakesAnUpdateReportAChange) {
  struct Case {
    const char* what;
    std::function<void(UpdateBench&)> setUp;
    bool changed;
  };
  // Without metrics the root looks like a scene that has not been rendered yet. The entity is
  // returned so that a case can change it from a hook in the middle of the update.
  const auto addRoot = [](UpdateBench& t, bool withMetrics) {
    const entities::Entity root = t.scene().registry.create();
    t.scene().registry.emplace<scene::RootSceneTag>(root);
    if (withMetrics) t.scene().registry.emplace<scene::SceneRenderMetrics>(root);
    return root;
  };
  // Taken together, the cases say that a change is reported for a committed command other than a
  // render request, for a pending block, or when the frame count of the root scene moves during
  // the update.
  const std::vector<Case> cases = {
      {"nothing queued, nothing busy, no root scene", [](UpdateBench&) {}, false},
      {"a committed command", [](UpdateBench& t) { t.queueCommand(ignoredAnswer()); }, true},
      {"a pure render request", [](UpdateBench& t) { t.queueCommand(commands::RenderToScreenCommand{}); }, false},
      {"an empty batch", [](UpdateBench& t) { t.queue().enqueue(CommandBuffer{}); }, false},
      {"a block is pending",
       [](UpdateBench& t) { t.scene().registry.emplace<designblocks::PendingState>(t.scene().registry.create()); },
       true},
      {"a block is pending on behalf of the host",
       [](UpdateBench& t) {
         t.scene().registry.emplace<designblocks::ExternalPendingState>(t.scene().registry.create());
       },
       true},
      {"the root scene was not rendered", [addRoot](UpdateBench& t) { addRoot(t, true); }, false},
      {"the root scene was rendered",
       [addRoot](UpdateBench& t) {
         const entities::Entity root = addRoot(t, true);
         // The post hook plays the renderer here: nothing is drawn, but the count differs between
         // the start and the end of the update.
         t.hooks.onPost = [&t, root] { ++t.scene().registry.get<scene::SceneRenderMetrics>(root).frameCount; };
       },
       true},
      {"the root scene got its first render during the update",
       [addRoot](UpdateBench& t) {
         const entities::Entity root = addRoot(t, false);
         t.hooks.onPost = [&t, root] {
           // The root had no metrics when the update began, so a count of 1 that appears during it
           // has to be taken as a render. Replacing keeps the hook repeatable if it runs for more
           // than one pass.
           t.scene().registry.emplaceOrReplace<scene::SceneRenderMetrics>(root, scene::SceneRenderMetrics{1});
         };
       },
       true},
      {"the root scene was destroyed during the update",
       [addRoot](UpdateBench& t) {
         const entities::Entity root = addRoot(t, true);
         t.hooks.onPre = [&t, root] {
           // The hook runs before each pass, so the check keeps a further pass from destroying an
           // entity that is already gone.
           if (t.scene().registry.valid(root)) t.scene().registry.destroy(root);
         };
       },
       false},
      {"a command entity that died before its batch was taken",
       [](UpdateBench& t) {
         const entities::Entity dead = t.queueCommand(ignoredAnswer());
         // The batch still names the entity after its death. Such a stale entry must neither be
         // committed nor count as a change.
         t.main().registry.destroy(dead);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateBench bench;
    c.setUp(bench);
    // setUp runs before this update, the first of the bench, so no earlier frame has consumed what
    // the case prepared.
    EXPECT_EQ(bench.harness.engine().update(), c.changed);
    EXPECT_TRUE(bench.main().registry.storage<commands::CommittedTag>().empty());
  }
}

TEST_F(UpdateTest, AMissingUpdateMarkerIsMadeAgain) {
  harness.engine().update();
  auto& markers = main().registry.storage<EngineUpdateTag>();
  ASSERT_EQ(markers.size(), 1u);
  // Destroys the marker entity behind the engine's back. The storage reference stays in use
  // afterwards to see the replacement appear.
  main().registry.destroy(markers.at(0));
  testing::RunRecorder recorder(harness.systems());
  harness.engine().update();
  // Exactly one marker: it is made again, and not once per pass or per system.
  EXPECT_EQ(markers.size(), 1u);
  EXPECT_TRUE(recorder.ran("Video"));
}

// At most kMaxBatchesPerUpdate passes per update; the rest wait, and the
// update reports a change while they do.
TEST_F(UpdateTest, BatchesBeyondTheLimitWaitForTheNextUpdate) {
  const std::size_t extra = 5;
  for (std::size_t i = 0; i < CommandQueue::kMaxBatchesPerUpdate + extra; ++i) queue().enqueue(CommandBuffer{});
  // Empty batches alone report no change, so the true here comes from the five that still wait.
  EXPECT_TRUE(harness.engine().update());
  EXPECT_EQ(static_cast<std::size_t>(hooks.pre), CommandQueue::kMaxBatchesPerUpdate);
  EXPECT_EQ(queue().batches.size(), extra);
  // The second update takes the remaining five, nothing waits any more, and the result falls back
  // to false.
  EXPECT_FALSE(harness.engine().update());
  EXPECT_EQ(static_cast<std::size_t>(hooks.pre), CommandQueue::kMaxBatchesPerUpdate + extra);
}

// A pass that throws: the exception reaches the caller, the commands of its
// batch are answered with an error and destroyed, no system is left marked
// as running, later batches wait, and the next update works.
TEST_F(UpdateTest, AFailingPassAnswersItsCommandsAndLeavesNothingRunning) {
  bool fail = true;
  // It fails while it has the scene's component events muted.
  auto thrower = std::make_unique<entities::FunctionalSystem>(
      [&fail](core::ServiceRegistry& services) {
        // The guard lives in this scope, so unwinding from the throw destroys it. The check of
        // componentEventsMuted below depends on that.
        entities::ComponentEventsMute mute(services.get<entities::SceneEntitiesService>());
        // `fail` is read through a reference on each run, so the test can mend the system later
        // without changing the schedule.
        if (fail) throw std::runtime_error("broken system");
      },
      "Thrower");
  auto* editorGroup =
      dynamic_cast<entities::SystemGroup*>(testing::findScheduled(harness.systems(), "Editor System Group"));
  // One check covers both a missing group and an object of another type, as dynamic_cast yields
  // null for either.
  ASSERT_NE(editorGroup, nullptr);
  editorGroup->addSystem(std::move(thrower));

  std::vector<std::string> failures;
  const entities::Entity dropped = queueCommand(commands::CommandCallback{[&](const Result<ecs::MetaAny>& result) {
    ASSERT_FALSE(result.hasValue());
    failures.push_back(result.error().getMessage());
  }});
  // No system takes the later command: it is answered in the pass that
  // commits it, once the failing system is mended.
  int laterAnswers = 0;
  // Queued separately, so it sits in a second batch that the failing pass does not touch.
  queueCommand(commands::CommandCallback{[&](const Result<ecs::MetaAny>& result) {
    ASSERT_FALSE(result.hasValue());
    EXPECT_TRUE(result.error().contains(ErrorId::EDITOR_COMMAND_UNIMPLEMENTED));
    ++laterAnswers;
  }});

  EXPECT_THROW(harness.engine().update(), std::runtime_error);
  ASSERT_EQ(failures.size(), 1u);
  // The error handed to the command carries the text of the exception, so a host can tell why its
  // command was dropped.
  EXPECT_NE(failures[0].find("broken system"), std::string::npos);
  EXPECT_FALSE(main().registry.valid(dropped));
  // The walk includes groups, so the groups around the thrower are checked too and not just the
  // system that threw.
  testing::forEachScheduled(harness.systems(), [](entities::ISystem& system, int) {
    EXPECT_FALSE(system.running) << system.name;
  });
  EXPECT_FALSE(scene().componentEventsMuted);
  EXPECT_EQ(queue().batches.size(), 1u);

  fail = false;
  EXPECT_TRUE(harness.engine().update());
  EXPECT_EQ(laterAnswers, 1);
  // Still one: the dropped command is not answered a second time by the working update.
  EXPECT_EQ(failures.size(), 1u);
}

// The frame's pass is a pass over the systems too: a system of the
// schedule that brings the scene up to date ends the process in test
// builds. A deferred function works at a door of the pass and may; the
// systems of the pass it starts may not in turn.
TEST_F(UpdateTest, ThePassesOfAFrameDoNotNest) {
  // In this style gtest starts the test binary again for a death test, and the child runs this
  // body from the top until it reaches the statement that should die.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  bool askInPass = false;
  int passes = 0;
  runFirstInEveryPass([&] {
    ++passes;
    // Off at first, so that the probe merely counts passes. Once switched on, it makes the probe
    // itself the system that asks from within a pass.
    if (askInPass) (void)entities::bringSceneUpToDate(harness.services(), true);
  });
  bool broughtUpToDate = false;
  queue().defer(commands::ExecuteFunction{[&] {
                  broughtUpToDate = entities::bringSceneUpToDate(harness.services(), true).hasValue();
                }},
                main());
  harness.engine().update();
  harness.engine().update();
  EXPECT_TRUE(broughtUpToDate);
  // Two updates give one frame pass each, and the deferred function adds one: 2 + 1 = 3. It runs
  // once and is not repeated by the second update.
  EXPECT_EQ(passes, 3) << "the frame's pass, the deferred function's, the frame's pass";

  askInPass = true;
  queueCommand(ignoredAnswer());
  // A regular expression matched against the error output of the child, hence the escaped
  // parentheses.
  const std::string refused =
      "A pass over the systems \\(bringing the scene up to date\\) was entered while another one runs";
  // The statement runs in a child process, so the update has no effect on the engine or the queue
  // of the parent, and the test can continue.
  EXPECT_DEATH(harness.engine().update(), refused);
  askInPass = false;
  queue().defer(commands::ExecuteFunction{[&] {
                  // Switched on only now, so the frame's own pass gets through and it is the pass
                  // started by the deferred function whose probe asks and dies.
                  askInPass = true;
                  (void)entities::bringSceneUpToDate(harness.services(), true);
                }},
                main());
  EXPECT_DEATH(harness.engine().update(), refused);
}

}  // namespace
}  // namespace qor
