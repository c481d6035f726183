#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/commands/editor_actions.h"
#include "engine/core/action_registry.h"

namespace qor::editor {
namespace {

struct Outcome {
  int calls = 0;
  std::string result;
  std::optional<std::string> error;
};

core::ActionCallback record(Outcome& outcome) {
  return [&outcome](std::string result, std::optional<std::string> error) {
    ++outcome.calls;
    outcome.result = std::move(result);
    outcome.error = std::move(error);
  };
}

TEST(EditorActionsTest, RegistersEveryBuiltInKeyInOrderWithItsSchema) {
  core::ActionRegistry registry;
  std::vector<std::string> added;
  ecs::Sink{registry.addedSignal}.connectCallable([&added](const std::string& key) { added.push_back(key); });
  registerBuiltInActions(registry);

  const auto actions = builtInActions();
  ASSERT_EQ(actions.size(), 100u);
  ASSERT_EQ(added.size(), 100u);
  std::set<std::string> distinct;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    EXPECT_EQ(added[i], actions[i].key);
    distinct.insert(std::string(actions[i].key));
    ASSERT_TRUE(registry.has(added[i]));
    EXPECT_EQ(registry.defaults.count(added[i]), 1u);
    const std::optional<std::string> schema = registry.get(added[i])->getArgumentsSchema();
    ASSERT_EQ(schema.has_value(), actions[i].schema.has_value()) << added[i];
    if (schema) {
      const nlohmann::json parsed = nlohmann::json::parse(*schema, nullptr, false);
      EXPECT_TRUE(parsed.is_object()) << added[i];
    }
  }
  EXPECT_EQ(distinct.size(), 100u);
  // Spot checks against the key list: its ends and the family boundaries.
  EXPECT_EQ(added.front(), "history.undo");
  EXPECT_EQ(added[3], "rotate");
  EXPECT_EQ(added[20], "opacity");
  EXPECT_EQ(added[38], "crop.reset");
  EXPECT_EQ(added[51], "video.playPause");
  EXPECT_EQ(added[68], "selection.delete");
  EXPECT_EQ(added[85], "zoom");
  EXPECT_EQ(added[96], "text.edit");
  EXPECT_EQ(added.back(), "drag.end");
  EXPECT_EQ(*registry.get("nudge")->getArgumentsSchema(), R"({"dx":"number","dy":"number"})");
  EXPECT_EQ(*registry.get("text.color")->getArgumentsSchema(),
            R"({"color":{"r":"number","g":"number","b":"number","a":"number"}})");
}

TEST(EditorActionsTest, AnActionNotAvailableAnswersWithAnError) {
  core::ActionRegistry registry;
  registerBuiltInActions(registry);
  Outcome outcome;
  EXPECT_TRUE(registry.runAction("zoom", R"({"level":2})", record(outcome)));
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.result, "false");
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_NE(outcome.error->find("'zoom'"), std::string::npos);
  EXPECT_FALSE(registry.get("zoom")->isEnabled());

  Outcome missing;
  EXPECT_FALSE(registry.runAction("zoom.toBlok", "", record(missing)));
  EXPECT_EQ(missing.calls, 0);
}

TEST(EditorActionsTest, ParsesArgumentTextLeniently) {
  struct Case {
    std::string text;
    nlohmann::json expected;
  };
  const nlohmann::json object = {{"dx", 1}, {"dy", 2.5}};
  const std::vector<Case> cases = {
      {R"({"dx":1,"dy":2.5})", object},
      {R"([{"dx":1,"dy":2.5}])", object},
      {R"([{"a":1},{"b":2}])", nlohmann::json::array({{{"a", 1}}, {{"b", 2}}})},
      {"[3,4]", nlohmann::json::array({3, 4})},
      {"[5]", nlohmann::json::array({5})},
      {"null", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(parseActionArguments(c.text), c.expected) << c.text;
  for (const std::string text : {"", "{", "{\"dx\":1 /* no comments */}", "not json"}) {
    const nlohmann::json parsed = parseActionArguments(text);
    EXPECT_TRUE(parsed.is_discarded()) << text;
    EXPECT_FALSE(parsed.is_object()) << text;
  }
}

class SelectionOpCallableTest : public ::testing::Test {
 protected:
  std::shared_ptr<SelectionOpCallable> make(SelectionActionFunction function) {
    SelectionActionHost host{[this] { return selection; }, [this] { ++undoSteps; }};
    return std::make_shared<SelectionOpCallable>(host, std::move(function), std::string(R"({"value":"number"})"));
  }

  std::vector<Block> selection;
  int undoSteps = 0;
};

TEST_F(SelectionOpCallableTest, RunsForEveryBlockAndAddsOneUndoStep) {
  selection = {4, 5, 6};
  std::vector<Block> visited;
  auto action = make([&visited](Block block, const nlohmann::json& arguments) {
    visited.push_back(block);
    return block != 5 && arguments.value("value", 0.0) > 0.0;
  });
  EXPECT_TRUE(action->isEnabled());
  Outcome outcome;
  // A one-element array holding the object counts as the object.
  action->execute(R"([{"value":2}])", record(outcome));
  EXPECT_EQ(visited, (std::vector<Block>{4, 5, 6}));
  EXPECT_EQ(outcome.result, "true");
  EXPECT_FALSE(outcome.error.has_value());
  EXPECT_EQ(undoSteps, 1);

  action->execute("{\"value\":-1}", record(outcome));
  EXPECT_EQ(outcome.result, "false");
  EXPECT_EQ(undoSteps, 1);
  // An empty callback still runs the action.
  action->execute(R"({"value":3})", nullptr);
  EXPECT_EQ(undoSteps, 2);
}

TEST_F(SelectionOpCallableTest, EmptySelectionReportsFalse) {
  int calls = 0;
  auto action = make([&calls](Block, const nlohmann::json&) { return ++calls > 0; });
  EXPECT_FALSE(action->isEnabled());
  Outcome outcome;
  action->execute("", record(outcome));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(outcome.result, "false");
  EXPECT_EQ(undoSteps, 0);
}

TEST_F(SelectionOpCallableTest, AMistypedArgumentIsReportedNotThrown) {
  selection = {1, 2};
  auto action = make([](Block, const nlohmann::json& arguments) { return arguments.value("value", 0.0) > 0.0; });
  Outcome outcome;
  EXPECT_NO_THROW(action->execute(R"({"value":"big"})", record(outcome)));
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.result, "false");
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_NE(outcome.error->find("type must be number, but is string"), std::string::npos);
  EXPECT_EQ(undoSteps, 0);
}

}  // namespace
}  // namespace qor::editor
