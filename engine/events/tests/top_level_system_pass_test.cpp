/*
 * Runs systems through SystemService and checks which of them are updated, in what order, and that
 * block changes they make wait for the frame end. CountingSystem writes its label into a log owned
 * by the test, so the log shows the sequence of updates, and its optional action makes the change
 * to be delivered.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/entities/system_group.h"
#include "engine/entities/system_service.h"
#include "engine/events/tests/events_fixture.h"

namespace qor::events {
namespace {

using entities::Entity;

using testing::BlockEventLog;
using testing::MiniEngine;
using testing::updated;

// Counts its updates and may change a block while it runs.
class CountingSystem : public entities::ISystem {
 public:
  // Keeps a reference to the log, which therefore has to outlive the last update.
  explicit CountingSystem(std::vector<std::string>& log, std::string label) : log_(log), label_(std::move(label)) {}
  void update(core::ServiceRegistry&) const override {
    log_.push_back(label_);
    // Most systems here have no action, and calling an empty std::function would throw.
    if (action) action();
  }
  std::function<void()> action;

 private:
  std::vector<std::string>& log_;
  std::string label_;
};

TEST(TopLevelSystemPass, RunsEverySystemByTheRunRuleInOrder) {
  core::ServiceRegistry services;
  entities::SystemService systems;
  std::vector<std::string> log;
  struct Case {
    const char* label;
    bool condition;
    bool runOnce;
    bool enabled;
  };
  const Case cases[] = {
      {"plain", true, false, true},
      {"once", true, true, true},
      {"held back once", false, true, true},
      {"disabled once", true, true, false},
  };
  // Ownership moves to `systems` below; these plain pointers serve to read the flags after the
  // runs.
  std::vector<entities::ISystem*> made;
  for (const Case& c : cases) {
    auto system = std::make_unique<CountingSystem>(log, c.label);
    const bool condition = c.condition;
    system->condition = [condition] { return condition; };
    system->runOnce = c.runOnce;
    system->enabled = c.enabled;
    made.push_back(system.get());
    systems.addSystem(std::move(system));
  }
  ASSERT_TRUE(systems.runSystems(services).hasValue());
  ASSERT_TRUE(systems.runSystems(services).hasValue());
  // The first run logs "plain" and "once" and then switches "once" off, so the second logs "plain"
  // alone. "held back once" fails its condition and "disabled once" starts switched off.
  EXPECT_EQ(log, (std::vector<std::string>{"plain", "once", "plain"}));
  // A system whose condition does not hold keeps its flags.
  EXPECT_TRUE(made[2]->enabled);
  EXPECT_FALSE(made[1]->enabled);
  EXPECT_FALSE(made[3]->enabled);
  for (entities::ISystem* system : made) EXPECT_FALSE(system->running);
}

TEST(TopLevelSystemPass, DeliversNothingUntilTheNextFrame) {
  MiniEngine engine;
  const Entity a = engine.block("a");
  engine.deliver();
  BlockEventLog log;
  engine.subscriptions->subscribe({}, log.callback());

  auto& systems = engine.services.add(std::make_unique<entities::SystemService>());
  std::vector<std::string> ran;
  auto changer = std::make_unique<CountingSystem>(ran, "changer");
  changer->action = [&engine, a] { engine.setOpacity(a, 0.4f); };
  auto group = std::make_unique<entities::SystemGroup>("Group");
  group->addSystem(std::move(changer));
  systems.addSystem(std::move(group));

  ASSERT_TRUE(systems.runSystems(engine.services).hasValue());
  EXPECT_EQ(ran, std::vector<std::string>{"changer"});
  // The opacity has been written by now, but running the systems delivers nothing; that takes the
  // deliver() below.
  EXPECT_TRUE(log.calls.empty());
  engine.deliver();
  EXPECT_EQ(log.calls, (std::vector<std::vector<EntityEvent>>{{updated(a)}}));
}

}  // namespace
}  // namespace qor::events
