/*
 * Tests when a system runs and how systems are held. runIfDue consults the enabled flag and the
 * condition, sets running around update, and disables a run-once system afterwards until a
 * dependency change enables it again. Groups and the system service own their systems, call
 * onAdded before storing them, and release them first to last. A group is itself a system, so its
 * own condition decides whether its members are reached at all. The final tests run the destroy
 * system against both entity registries.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entity_destroy_system.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/system.h"
#include "engine/entities/system_group.h"
#include "engine/entities/system_service.h"

namespace qor::entities {
namespace {

// Logs its runs and whether its running flag was set during them.
class LoggingSystem : public System<LoggingSystem> {
 public:
  // The log must outlive the system, because the destructor writes to it too; the tests declare
  // the log first for that reason.
  LoggingSystem(std::vector<std::string>* log, std::string tag) : log_(log), tag_(std::move(tag)) {}
  ~LoggingSystem() override { log_->push_back("destroy " + tag_); }
  // Reads running from inside update, the only moment at which a set flag can be observed from
  // here.
  void update(core::ServiceRegistry&) const override { log_->push_back(tag_ + (running ? " running" : " idle")); }
  void onAdded() override { log_->push_back("added " + tag_); }

 private:
  std::vector<std::string>* log_;
  std::string tag_;
};

TEST(System, RunRule) {
  struct Case {
    bool condition;
    bool runOnce;
    bool enabled;
    bool runs;
    bool enabledAfter;
  };
  const Case cases[] = {
      {false, true, true, false, true},    // condition false: flags untouched, even run-once
      {false, false, true, false, true},   //
      {true, true, false, false, false},   // disabled run-once stays disabled
      {true, true, true, true, false},     // run-once runs, then is disabled
      {true, false, true, true, true},     // plain system runs every time
      {true, false, false, false, false},  // disabled plain system does not run
  };
  core::ServiceRegistry services;
  for (const Case& c : cases) {
    std::vector<std::string> log;
    LoggingSystem system(&log, "s");
    system.condition = [&c] { return c.condition; };
    system.runOnce = c.runOnce;
    system.enabled = c.enabled;
    // With a false condition a run-once system keeps its enabled flag, so it stays due and can run
    // once the condition turns true.
    system.runIfDue(services);
    const bool ran = !log.empty() && log.front() == "s running";
    EXPECT_EQ(ran, c.runs) << c.condition << c.runOnce << c.enabled;
    EXPECT_EQ(system.enabled, c.enabledAfter) << c.condition << c.runOnce << c.enabled;
    EXPECT_FALSE(system.running);
  }
}

TEST(System, ADisabledSystemDoesNotEvaluateItsCondition) {
  core::ServiceRegistry services;
  std::vector<std::string> log;
  LoggingSystem system(&log, "s");
  int evaluated = 0;
  system.condition = [&evaluated] {
    ++evaluated;
    return true;
  };
  system.runOnce = true;
  system.runIfDue(services);
  // The first run disabled the system, so this call returns before the condition and the count
  // stays at 1.
  system.runIfDue(services);
  EXPECT_EQ(evaluated, 1);
  EXPECT_EQ(log.size(), 1u);
  // Enables the run-once system again, which brings the count to 2 on the next call.
  system.markDependencyChanged();
  system.runIfDue(services);
  EXPECT_EQ(evaluated, 2);
  system.condition = nullptr;
  // The second run has disabled the system again, yet an empty condition is still expected to
  // throw: the enabled flag does not hide it.
  EXPECT_THROW(system.runIfDue(services), std::bad_function_call);
}

TEST(System, EmptyConditionOrFunctionThrowsAndRunningIsCleared) {
  core::ServiceRegistry services;
  std::vector<std::string> log;
  LoggingSystem system(&log, "s");
  system.condition = nullptr;
  EXPECT_THROW(system.runIfDue(services), std::bad_function_call);
  EXPECT_TRUE(log.empty());

  // The condition is fine here and the function is empty, so the throw comes from within the run.
  // That is why running has to be checked afterwards.
  FunctionalSystem empty({}, "Empty");
  EXPECT_THROW(empty.runIfDue(services), std::bad_function_call);
  EXPECT_FALSE(empty.running);

  // The exception reaches the caller unchanged, and running must be reset on that path as well, or
  // the system would look busy for good.
  FunctionalSystem throwing([](core::ServiceRegistry&) { throw std::runtime_error("boom"); }, "Throwing");
  EXPECT_THROW(throwing.runIfDue(services), std::runtime_error);
  EXPECT_FALSE(throwing.running);
}

TEST(System, Names) {
  std::vector<std::string> log;
  EXPECT_EQ(LoggingSystem(&log, "s").name, "qor::entities::(anonymous namespace)::LoggingSystem");
  EXPECT_EQ(EntityDestroySystem().name, "qor::entities::EntityDestroySystem");
  // The line check counts back by one from the statement that follows, so these two lines must
  // stay adjacent, with nothing inserted between them, and the constructor call must stay on one
  // line.
  const FunctionalSystem functional([](core::ServiceRegistry&) {}, "ViewportCullingSystem");  // creation site
  const auto creationLine = static_cast<std::uint_least32_t>(__LINE__ - 1);
  EXPECT_EQ(functional.name, "ViewportCullingSystem");
  EXPECT_EQ(functional.location.line(), creationLine);
  EXPECT_EQ(SystemGroup("Input System Group").name, "Input System Group");
}

TEST(SystemGroup, RunsMembersInOrderSkippingThoseWhoseConditionFails) {
  core::ServiceRegistry services;
  std::vector<std::string> log;
  SystemGroup group("Commands System Group");
  group.addSystem(std::make_unique<LoggingSystem>(&log, "a"));
  // Kept in a variable so that its condition can be set before ownership passes to the group.
  auto skipped = std::make_unique<LoggingSystem>(&log, "b");
  skipped->condition = [] { return false; };
  group.addSystem(std::move(skipped));
  // Captures the group by reference to see its running flag during a member's run. The group owns
  // this member, so the reference stays good for as long as the member can run.
  group.addSystem(std::make_unique<FunctionalSystem>(
      [&log, &group](core::ServiceRegistry&) { log.push_back(group.running ? "c in running group" : "c"); }, "c"));
  // Drops the entries that onAdded wrote while the group was being filled.
  log.clear();
  group.runIfDue(services);
  // The failed condition of b skips b alone; c still runs after it.
  EXPECT_EQ(log, (std::vector<std::string>{"a running", "c in running group"}));

  // The group's own condition gates every member, whatever their flags.
  log.clear();
  group.condition = [] { return false; };
  group.runIfDue(services);
  EXPECT_TRUE(log.empty());
}

// Checks, from onAdded, that its owner has not stored it yet.
class AddedCheckSystem : public System<AddedCheckSystem> {
 public:
  explicit AddedCheckSystem(std::function<std::size_t()> ownerSize) : ownerSize_(std::move(ownerSize)) {}
  void update(core::ServiceRegistry&) const override {}
  // Appends instead of overwriting, so a second call would show up as a second element.
  void onAdded() override { sizesSeen.push_back(ownerSize_()); }
  std::vector<std::size_t> sizesSeen;

 private:
  std::function<std::size_t()> ownerSize_;
};

TEST(SystemGroup, OnAddedOnceBeforeStoringAndMembersDestroyedFirstAddedFirst) {
  std::vector<std::string> log;
  {
    SystemGroup group("g");
    group.addSystem(std::make_unique<LoggingSystem>(&log, "a"));
    auto check = std::make_unique<AddedCheckSystem>([&group] { return group.systems.size(); });
    // Moving the unique_ptr hands over ownership without moving the object, so this pointer stays
    // usable while the group lives.
    AddedCheckSystem* raw = check.get();
    group.addSystem(std::move(check));
    // Only a is stored at that moment. Storing before the call would give 2, and calling twice
    // would give two elements.
    EXPECT_EQ(raw->sizesSeen, (std::vector<std::size_t>{1}));
    group.addSystem(std::make_unique<LoggingSystem>(&log, "b"));
  }
  EXPECT_EQ(log, (std::vector<std::string>{"added a", "added b", "destroy a", "destroy b"}));
}

TEST(SystemService, AddsInOrderAndReleasesFirstToLast) {
  // Declared outside the block, since the systems still write to it while the registry is being
  // destroyed.
  std::vector<std::string> log;
  {
    core::ServiceRegistry services;
    auto& systems = services.add(std::make_unique<SystemService>());
    EXPECT_EQ(systems.name, "qor::entities::SystemService");
    auto check = std::make_unique<AddedCheckSystem>([&systems] { return systems.systems.size(); });
    AddedCheckSystem* raw = check.get();
    systems.addSystem(std::make_unique<LoggingSystem>(&log, "a"));
    systems.addSystem(std::move(check));
    systems.addSystem(std::make_unique<LoggingSystem>(&log, "b"));
    EXPECT_EQ(raw->sizesSeen, (std::vector<std::size_t>{1}));
    ASSERT_EQ(systems.systems.size(), 3u);
    EXPECT_EQ(systems.systems[1].get(), static_cast<ISystem*>(raw));
  }
  EXPECT_EQ(log, (std::vector<std::string>{"added a", "added b", "destroy a", "destroy b"}));
}

struct Marker {
  int value = 0;
};

// Records the announcements of one registry and checks that every tagged
// entity of the pass still exists at each of them.
struct DestroyWatch {
  BaseEntitiesService* service;
  // Holds the whole batch and not just the announced entity, so destroying any of them between two
  // announcements fails the test.
  std::vector<Entity> expectedAlive;
  std::vector<Entity> announced;
  void onDestroyed(const EntityDestroyedEvent& event) {
    announced.push_back(event.entity);
    for (Entity e : expectedAlive) {
      EXPECT_TRUE(service->registry.valid(e));
      EXPECT_TRUE(service->registry.allOf<Marker>(e));
    }
  }
};

TEST(EntityDestroySystem, DestroysTaggedEntitiesOfBothRegistriesAfterAnnouncingThem) {
  core::ServiceRegistry services;
  auto& scene = services.add(std::make_unique<SceneEntitiesService>());
  auto& main = services.add(std::make_unique<MainEntitiesService>());
  std::vector<Entity> sceneTagged;
  // The marker is what the watch looks for during each announcement; the tag is what selects the
  // entity for destruction.
  for (int i = 0; i < 3; ++i) {
    const Entity e = scene.registry.create();
    scene.registry.emplace<Marker>(e, i);
    scene.registry.emplace<EntityDestroyTag>(e);
    sceneTagged.push_back(e);
  }
  // Carries a marker but no tag, and so must survive both passes.
  const Entity keep = scene.registry.create();
  scene.registry.emplace<Marker>(keep, 9);
  const Entity command = main.registry.create();
  main.registry.emplace<Marker>(command, 1);
  main.registry.emplace<EntityDestroyTag>(command);

  DestroyWatch sceneWatch{&scene, sceneTagged, {}};
  DestroyWatch mainWatch{&main, {command}, {}};
  ecs::Sink{scene.getEntityDestroyedSignal()}.connect<&DestroyWatch::onDestroyed>(sceneWatch);
  ecs::Sink{main.getEntityDestroyedSignal()}.connect<&DestroyWatch::onDestroyed>(mainWatch);

  EntityDestroySystem system;
  // A single run handles both registries, and each watch hears only the signal of its own service.
  system.runIfDue(services);
  EXPECT_EQ(sceneWatch.announced, (std::vector<Entity>{sceneTagged[2], sceneTagged[1], sceneTagged[0]}));
  EXPECT_EQ(mainWatch.announced, (std::vector<Entity>{command}));
  for (Entity e : sceneTagged) EXPECT_FALSE(scene.registry.valid(e));
  EXPECT_FALSE(main.registry.valid(command));
  EXPECT_TRUE(scene.registry.valid(keep));
  EXPECT_TRUE(scene.registry.storage<EntityDestroyTag>().empty());
  EXPECT_TRUE(main.registry.storage<EntityDestroyTag>().empty());

  // A pass with nothing tagged announces nothing.
  sceneWatch.announced.clear();
  // The watch still lists the three destroyed entities as expected alive, so an announcement here
  // would fail its inner checks as well.
  system.runIfDue(services);
  EXPECT_TRUE(sceneWatch.announced.empty());
  EXPECT_TRUE(scene.registry.valid(keep));
  // The watches are destroyed before services, which was declared earlier, and the scene still
  // holds an entity. Disconnecting makes sure that no later clear can call a dead watch.
  ecs::Sink{scene.getEntityDestroyedSignal()}.disconnect(sceneWatch);
  ecs::Sink{main.getEntityDestroyedSignal()}.disconnect(mainWatch);
}

TEST(EntityDestroySystemDeathTest, BothEntityServicesMustBeRegistered) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  core::ServiceRegistry services;
  // The main service is left out on purpose. The system does not skip a missing registry: the
  // failed lookup ends the process.
  services.add(std::make_unique<SceneEntitiesService>());
  EntityDestroySystem system;
  EXPECT_DEATH(system.runIfDue(services), "^Key not found!\n");
}

}  // namespace
}  // namespace qor::entities
