/*
 * Checks the action registry through one shared log of text lines. Actions write to it when they
 * execute and when they are destroyed, and NameLog adds the registry's signals, so a single
 * comparison shows both what happened and in which order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"

namespace qor::core {
namespace {

// Global because an action may be destroyed deep inside the registry. It must point to a log
// whenever a LoggingAction dies, as the destructor does not test it.
std::vector<std::string>* actionLog = nullptr;

struct LoggingAction : IActionCallable {
  explicit LoggingAction(std::string tag, std::optional<std::string> error = std::nullopt)
      : tag(std::move(tag)), error(std::move(error)) {}
  ~LoggingAction() override { actionLog->push_back("release " + tag); }
  void execute(const std::string& arguments, ActionCallback callback) override {
    actionLog->push_back("execute " + tag + " " + arguments);
    // The callback may be empty, and calling an empty std::function throws.
    if (callback) callback("false", error);
  }
  std::string tag;
  std::optional<std::string> error;
};

struct NameLog {
  std::vector<std::string>* log;
  void onAdded(const std::string& name) { log->push_back("added " + name); }
  void onRemoved(const std::string& name) { log->push_back("removed " + name); }
};

// Members are destroyed in reverse order, so the log and the listener outlive the registry that
// reports to them.
class ActionRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    actionLog = &log;
    ecs::Sink{actions.addedSignal}.connect<&NameLog::onAdded>(names);
    ecs::Sink{actions.removedSignal}.connect<&NameLog::onRemoved>(names);
  }
  void TearDown() override {
    // Empties the registry while actionLog is still set, since the actions released here write to
    // it.
    actions.reset();
    actionLog = nullptr;
  }
  std::vector<std::string> log;
  NameLog names{&log};
  ActionRegistry actions;
};

TEST_F(ActionRegistryTest, ReplacingReleasesTheOldActionBeforeStoringTheNew) {
  actions.registerAction("history.undo", std::make_shared<LoggingAction>("old"));
  log.clear();
  actions.registerAction("history.undo", std::make_shared<LoggingAction>("new"));
  // remove destroys the item before it publishes the key, which puts the release ahead of the
  // removal; the addition follows once the new action is stored.
  EXPECT_EQ(log, (std::vector<std::string>{"release old", "removed history.undo", "added history.undo"}));
  log.clear();
  actions.registerAction("history.undo", nullptr);  // ignored, also when the name is taken
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(actions.runAction("history.undo", "{}", {}));
  EXPECT_EQ(log, (std::vector<std::string>{"execute new {}"}));
}

TEST_F(ActionRegistryTest, RunActionReportsOnlyWhetherAnActionWasFound) {
  int calls = 0;
  std::optional<std::string> reported;
  auto callback = [&](std::string result, std::optional<std::string> error) {
    ++calls;
    EXPECT_EQ(result, "false");
    reported = error;
  };
  EXPECT_FALSE(actions.runAction("nudge", "{}", callback));
  EXPECT_EQ(calls, 0);
  actions.registerAction("nudge", std::make_shared<LoggingAction>("nudge", "Nothing to undo"));
  // True although the action reports an error: the return value tells that the action was found,
  // and the error travels through the callback alone.
  EXPECT_TRUE(actions.runAction("nudge", R"({"x":1})", callback));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(reported, "Nothing to undo");
}

TEST_F(ActionRegistryTest, DefaultsAreASnapshotAndResetEmptiesBoth) {
  auto a = std::make_shared<LoggingAction>("a");
  actions.registerAction("a", a);
  actions.registerAction("b", std::make_shared<LoggingAction>("b"));
  actions.markCurrentAsDefaults();
  ASSERT_EQ(actions.defaults.size(), 2u);
  // The registry lets go of the first action here, but the snapshot and the local pointer still
  // own it, so nothing is released yet.
  actions.registerAction("a", std::make_shared<LoggingAction>("a2"));
  EXPECT_EQ(actions.defaults.at("a"), a);
  // The second snapshot swaps the old action for its replacement, leaving the local pointer as the
  // last owner.
  actions.markCurrentAsDefaults();
  EXPECT_NE(actions.defaults.at("a"), a);
  log.clear();
  a.reset();  // the old action is released once neither registry nor defaults hold it
  EXPECT_EQ(log, (std::vector<std::string>{"release a"}));
  log.clear();
  actions.reset();
  EXPECT_TRUE(actions.defaults.empty());
  EXPECT_FALSE(actions.has("a"));
  // "a" was re-registered after "b", so it goes first; the defaults still hold
  // both actions until they are cleared after the registry's walk.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "removed a");
  EXPECT_EQ(log[1], "removed b");
  // The defaults are an unordered map, so the order in which clearing it releases the two actions
  // is not fixed; sorting makes the comparison stable.
  std::sort(log.begin() + 2, log.end());
  EXPECT_EQ(log[2], "release a2");
  EXPECT_EQ(log[3], "release b");
}

TEST_F(ActionRegistryTest, ServiceRegistryResetEmptiesTheActions) {
  ServiceRegistry services;
  auto& registry = services.add(std::make_unique<ActionRegistry>());
  EXPECT_EQ(registry.name, "qor::core::ActionRegistry");
  registry.registerAction("zoom", std::make_shared<LoggingAction>("zoom"));
  registry.markCurrentAsDefaults();
  services.reset();
  // No "removed zoom" line, because NameLog listens to the fixture's registry and not to this one.
  // The single release comes when the defaults are cleared, before the service itself is
  // destroyed; `registry` dangles from then on.
  EXPECT_EQ(log, (std::vector<std::string>{"release zoom"}));
}

}  // namespace
}  // namespace qor::core
