/*
 * Checks when a system with update dependencies runs: on its first pass, and after that only in a
 * pass that follows a counted change of the component type in the registry it named. A test
 * registers a dependency on a counting system, changes components through the scene or main
 * registry, then has runIfDue called in list order, and the shared counter tells whether update
 * ran. Counters carry over from pass to pass inside a test, so an expected number includes the
 * first run and the steps before it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/system.h"
#include "engine/entities/system_group.h"
#include "engine/entities/tests/held_connections.h"

namespace qor::entities {
namespace {

struct Frame {
  float width = 0;
};
struct Other {
  int value = 0;
};

// A system that counts its runs and may run an extra action inside its
// update.
class CountingSystem : public System<CountingSystem> {
 public:
  void update(core::ServiceRegistry&) const override {
    ++*runs;
    // Calling an empty std::function throws, so a system with no action set skips the call.
    if (inside) inside();
  }
  // The count lives behind a shared pointer so that the const update can raise it and a test can
  // still read it after the system was moved into a group.
  std::shared_ptr<int> runs = std::make_shared<int>(0);
  std::function<void()> inside;
};

class UpdateDependencyTest : public ::testing::Test {
 protected:
  // Runs one pass over `systems` in order.
  void pass(std::initializer_list<ISystem*> systems) {
    for (ISystem* s : systems) s->runIfDue(services);
  }
  // Must stay the first member: the two references below are initialized from it, in declaration
  // order.
  core::ServiceRegistry services;
  SceneEntitiesService& scene = services.add(std::make_unique<SceneEntitiesService>());
  MainEntitiesService& main = services.add(std::make_unique<MainEntitiesService>());
};

TEST_F(UpdateDependencyTest, RunsFirstThenOncePerPassWithChanges) {
  CountingSystem system;
  system.addUpdateDependency<Frame>(scene);
  EXPECT_TRUE(system.runOnce);
  EXPECT_TRUE(system.enabled);
  pass({&system});
  pass({&system});
  EXPECT_EQ(*system.runs, 1);

  struct Step {
    const char* what;
    std::function<void(Entity)> change;
    int runsAfter;
  };
  const Entity e = scene.registry.create();
  // The steps share one entity and their order matters: replace and patch need the Frame that the
  // first step added, and the muted add puts one back so that destroying the entity takes a Frame
  // with it and counts.
  const Step steps[] = {
      {"add", [&](Entity x) { scene.registry.emplace<Frame>(x, 1.f); }, 2},
      {"nothing", [](Entity) {}, 2},
      {"replace", [&](Entity x) { scene.registry.replace<Frame>(x, 2.f); }, 3},
      {"two patches", [&](Entity x) {
         scene.registry.patch<Frame>(x, [](Frame& f) { f.width = 3; });
         scene.registry.patch<Frame>(x, [](Frame& f) { f.width = 4; });
       }, 4},
      {"other type", [&](Entity x) { scene.registry.emplace<Other>(x); }, 4},
      {"same type, other registry", [&](Entity) { main.registry.emplace<Frame>(main.registry.create()); }, 4},
      {"remove", [&](Entity x) { scene.registry.remove<Frame>(x); }, 5},
      {"muted add", [&](Entity x) {
         // The flag is put back before the step ends, or the destroy step below would be muted
         // too.
         scene.componentEventsMuted = true;
         scene.registry.emplace<Frame>(x);
         scene.componentEventsMuted = false;
       }, 5},
      {"destroy entity", [&](Entity x) { scene.destroyEntity(x); }, 6},
  };
  for (const Step& step : steps) {
    step.change(e);
    pass({&system});
    EXPECT_EQ(*system.runs, step.runsAfter) << step.what;
    // The system was enabled for its first run; after a pass it is disabled whether or not it ran,
    // and waits like that for the next change.
    EXPECT_FALSE(system.enabled) << step.what;
  }
}

TEST_F(UpdateDependencyTest, SameDependencyTwiceKeepsOneListenerPerSignal) {
  CountingSystem system;
  system.addUpdateDependency<Frame>(scene);
  system.addUpdateDependency<Frame>(scene);
  for (const ComponentChange change : kComponentChanges) {
    EXPECT_EQ(scene.getComponentChangeSignal<Frame>(change).size(), 1u);
  }
  // Only typed subscribers make typed signals.
  EXPECT_TRUE(scene.getComponentAddedSignal<Frame>().empty());
  // One list of connections for both calls, holding three connections a call.
  ASSERT_EQ(system.lifeTime.disposables.size(), 1u);
  EXPECT_EQ(testing::heldConnections(system.lifeTime), 6u);
  pass({&system});
  scene.registry.emplace<Frame>(scene.registry.create());
  pass({&system});
  pass({&system});
  // One first run plus one for the added Frame. The last pass adds nothing, so registering twice
  // does not make one change count twice.
  EXPECT_EQ(*system.runs, 2);
}

TEST_F(UpdateDependencyTest, DependencyOnAStorageKnownOnlyAtRunTime) {
  CountingSystem system;
  ecs::StorageBase& storage = scene.registry.storage<Frame>();
  // The storage is looked up by its run-time type, and no component type is given to
  // addUpdateDependency. The typed storage call comes first so that there is a storage to find and
  // dereference.
  system.addUpdateDependency(scene, *scene.registry.storage(storage.type()));
  EXPECT_TRUE(system.runOnce);
  pass({&system});
  const Entity e = scene.registry.create();
  // Each change of the type counts once; muted changes and other types not.
  struct Step {
    const char* what;
    std::function<void()> change;
    int runsAfter;
  };
  const Step steps[] = {
      {"added", [&] { scene.registry.emplace<Frame>(e); }, 2},
      {"updated", [&] { scene.registry.patch<Frame>(e); }, 3},
      {"removed", [&] { scene.registry.remove<Frame>(e); }, 4},
      {"muted",
       [&] {
         ComponentEventsMute mute(scene);
         scene.registry.emplace<Frame>(e);
       },
       4},
      {"other type", [&] { scene.registry.emplace<Other>(e); }, 4},
  };
  for (const Step& step : steps) {
    step.change();
    pass({&system});
    EXPECT_EQ(*system.runs, step.runsAfter) << step.what;
  }
}

TEST_F(UpdateDependencyTest, ChangesInsideIgnoredSystemsDoNotCount) {
  const Entity e = scene.registry.create();
  scene.registry.emplace<Frame>(e);
  auto writer = std::make_shared<FunctionalSystem>(
      [&](core::ServiceRegistry&) { scene.registry.patch<Frame>(e, [](Frame& f) { f.width += 1; }); }, "Writer");
  CountingSystem dependent;
  dependent.addUpdateDependency<Frame>(scene);
  dependent.ignoredSystems.push_back(writer);
  pass({&dependent});  // first pass
  // The writer runs first and patches the Frame, which without the entry in ignoredSystems would
  // make the dependent system due in this same pass.
  pass({writer.get(), &dependent});
  EXPECT_EQ(*dependent.runs, 1) << "the write happened inside an ignored system";

  // The same change made elsewhere counts, even while the ignored system
  // exists but is not running.
  scene.registry.patch<Frame>(e, [](Frame& f) { f.width = 0; });
  pass({writer.get(), &dependent});
  EXPECT_EQ(*dependent.runs, 2);

  // An ignored system that is gone no longer prevents anything.
  auto gone = std::make_shared<FunctionalSystem>([](core::ServiceRegistry&) {}, "Gone");
  // The entry that dies goes in front of the writer, so a check that stopped at it would miss the
  // writer and count its patch.
  dependent.ignoredSystems.insert(dependent.ignoredSystems.begin(), gone);
  gone.reset();
  pass({writer.get(), &dependent});
  EXPECT_EQ(*dependent.runs, 2) << "the writer still runs and is still ignored";
  scene.registry.patch<Frame>(e, [](Frame& f) { f.width = 5; });
  pass({&dependent});
  EXPECT_EQ(*dependent.runs, 3);
}

TEST_F(UpdateDependencyTest, OwnWritesAndOrderWithinAPass) {
  const Entity e = scene.registry.create();
  scene.registry.emplace<Frame>(e);
  CountingSystem self;
  self.addUpdateDependency<Frame>(scene);
  self.inside = [&] { scene.registry.patch<Frame>(e, [](Frame& f) { f.width += 1; }); };
  pass({&self});
  pass({&self});
  EXPECT_EQ(*self.runs, 1) << "a change made during its own update is lost";

  // A change made by a system that runs before the dependent one counts in the
  // same pass; one made after it counts in the next.
  CountingSystem dependent;
  dependent.addUpdateDependency<Frame>(scene);
  pass({&dependent});
  FunctionalSystem before([&](core::ServiceRegistry&) { scene.registry.replace<Frame>(e, 1.f); }, "Before");
  before.runOnce = true;
  pass({&before, &dependent});
  EXPECT_EQ(*dependent.runs, 2);
  CountingSystem after;
  after.inside = [&] { scene.registry.replace<Frame>(e, 2.f); };
  after.runOnce = true;
  // The dependent system comes first and is not due, so it stays at 2; the replace made after it
  // brings it to 3 in the next pass.
  pass({&dependent, &after});
  EXPECT_EQ(*dependent.runs, 2);
  pass({&dependent});
  EXPECT_EQ(*dependent.runs, 3);
}

TEST_F(UpdateDependencyTest, GroupDependencyGatesItsMembersAndDestructionDisconnects) {
  auto group = std::make_unique<SystemGroup>("Camera Clamping Group");
  auto member = std::make_unique<CountingSystem>();
  // Taken before the move, since the unique_ptr is null afterwards.
  std::shared_ptr<int> memberRuns = member->runs;
  group->addSystem(std::move(member));
  group->addUpdateDependency<Other>(main);
  group->runIfDue(services);
  group->runIfDue(services);
  // The member has no dependency of its own; it stays at 1 because the group as a whole was not
  // due in the second call.
  EXPECT_EQ(*memberRuns, 1);
  main.registry.emplace<Other>(main.registry.create());
  group->runIfDue(services);
  EXPECT_EQ(*memberRuns, 2);

  // Shows that the group was connected, so the empty signals found after the reset come from its
  // destruction.
  EXPECT_EQ(main.getComponentChangeSignal<Other>(ComponentChange::Updated).size(), 1u);
  group.reset();
  for (const ComponentChange change : kComponentChanges) {
    EXPECT_TRUE(main.getComponentChangeSignal<Other>(change).empty());
  }
  main.registry.emplace<Other>(main.registry.create());  // reaches no freed system
}

}  // namespace
}  // namespace qor::entities
