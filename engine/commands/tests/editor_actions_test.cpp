/*
 * Pins down the editor's built-in action table and the two pieces that run behind it: lenient
 * argument parsing and the callable that applies a function to the selected blocks. The expected
 * keys and schemas are written out by hand as constants, and the registry tests compare a freshly
 * filled registry with them. Results come back through callbacks, which the tests capture in an
 * Outcome. The selection tests use a fixture that stands in for the host, supplying the selection
 * and counting undo steps, so no engine is needed.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/commands/editor_actions.h"
#include "engine/core/action_registry.h"
#include "engine/types/json_document_parse.h"

namespace qor::editor {
namespace {

struct Outcome {
  // Counts callbacks, so a test can tell an answer that never came from one that came twice;
  // result and error hold only the latest answer.
  int calls = 0;
  std::string result;
  std::optional<std::string> error;
};

// The returned callback keeps a reference to the outcome, so the outcome must outlive every call
// of it. One outcome may serve several runs: result and error are overwritten, while calls keeps
// adding up.
core::ActionCallback record(Outcome& outcome) {
  return [&outcome](std::string result, std::optional<std::string> error) {
    ++outcome.calls;
    outcome.result = std::move(result);
    outcome.error = std::move(error);
  };
}

// The keys in the order the engine registers them; callers inside the
// engine (mouse wheel, double click, drag, hit-test selection) rely on
// these exact keys.
const std::vector<std::string> kExpectedKeys = {
    "history.undo", "history.redo", "nudge",
    "rotate", "resize", "transform", "scale",
    "bringToFront", "sendToBack", "bringForward", "sendBackward", "flip.horizontal", "flip.vertical",
    "align.horizontal", "align.vertical", "distribute.horizontal", "distribute.vertical", "matchSize",
    "reorder.moveToIndex", "reparent",
    "opacity", "visibility.toggle", "fill.color", "fill.toggle", "contentFillMode", "stroke.toggle",
    "stroke.color", "stroke.width", "dropShadow.toggle", "dropShadow.color", "dropShadow.offset",
    "dropShadow.blur", "blur.toggle", "blur.set", "blendMode", "effect.append", "effect.remove", "effect.clear",
    "crop.reset", "crop.fillFrame", "editmode.exit",
    "text.toggleBold", "text.toggleItalic", "text.fontSize", "text.align", "text.case", "text.color",
    "text.lineHeight", "text.letterSpacing", "text.list", "text.typeface",
    "video.playPause", "playback.seek", "mute.toggle", "loop.toggle", "duration", "trim.offset", "trim.length",
    "selection.split", "playbackSpeed", "volume", "timeOffset", "animation.in", "animation.out",
    "animation.loop", "animation.in.remove", "animation.out.remove", "animation.loop.remove",
    "selection.delete", "selection.duplicate", "selection.group", "selection.ungroup",
    "selection.parentOrDeselect", "group.enter", "group.exit", "rename", "lock.toggle", "page.add",
    "page.duplicate", "page.remove", "page.selectNext", "page.selectPrevious", "page.size",
    "page.background.toggle", "page.title.edit",
    "zoom", "pan", "zoom.toBlock", "zoom.toPage", "zoom.autoFit.toggle", "scene.size", "scene.layout",
    "select", "selection.all", "select.byType", "crop.enter", "text.edit", "secondaryAction", "drag.begin",
    "drag.end",
};

// The argument schema of every action that has one; the others have none.
const std::map<std::string, std::string> kExpectedSchemas = [] {
  // Schemas used by several actions are named once here. The test compares them as exact text, so
  // a change in spacing or in the order of the properties counts as a difference even where the
  // JSON means the same.
  const std::string valueOrDelta = R"({"value":"number","delta":"number"})";
  const std::string color = R"({"color":{"r":"number","g":"number","b":"number","a":"number"}})";
  const std::string enabled = R"({"enabled":"boolean"})";
  const std::string type = R"({"type":"string"})";
  const std::string time = R"({"time":"number"})";
  const std::string drag = R"({"blocks":"number[]","x":"number","y":"number"})";
  return std::map<std::string, std::string>{
      {"nudge", R"({"dx":"number","dy":"number"})"},
      {"rotate", R"({"degrees":"number","absolute":"boolean"})"},
      {"resize", R"({"dw":"number","dh":"number","scale":"number"})"},
      {"transform",
       R"({"blocks":[{"id":"number","x":"number","y":"number","width":"number","height":"number","rotation":"number"}],"commit":"boolean"})"},
      {"scale", R"({"scale":"number","anchorX":"number","anchorY":"number"})"},
      {"align.horizontal", R"({"alignment":"Left|Center|Right"})"},
      {"align.vertical", R"({"alignment":"Top|Center|Bottom"})"},
      {"matchSize", R"({"reference":"number","axis":"width|height|both"})"},
      {"reorder.moveToIndex", R"({"index":"number"})"},
      {"reparent", R"({"parent":"number","index":"number"})"},
      {"opacity", valueOrDelta},
      {"stroke.width", valueOrDelta},
      {"dropShadow.blur", valueOrDelta},
      {"fill.color", color},
      {"stroke.color", color},
      {"dropShadow.color", color},
      {"fill.toggle", enabled},
      {"stroke.toggle", enabled},
      {"dropShadow.toggle", enabled},
      {"blur.toggle", enabled},
      {"contentFillMode", R"({"mode":"Crop|Cover|Contain"})"},
      {"dropShadow.offset", R"({"x":"number","y":"number","dx":"number","dy":"number"})"},
      {"blur.set", type},
      {"effect.append", type},
      {"blendMode", R"({"value":"string"})"},
      {"effect.remove", R"({"index":"number"})"},
      {"crop.fillFrame", R"({"minScaleRatio":"number"})"},
      {"text.fontSize", valueOrDelta},
      {"text.lineHeight", valueOrDelta},
      {"text.letterSpacing", valueOrDelta},
      {"text.align", R"({"alignment":"Left|Center|Right"})"},
      {"text.case", R"({"case":"Normal|Uppercase|Lowercase|Titlecase"})"},
      {"text.color", color},
      {"text.list", R"({"style":"None|Unordered|Ordered"})"},
      {"text.typeface",
       R"({"typeface":{"name":"string","fonts":[{"uri":"string","subFamily":"string","weight":"number","style":"string"}]}})"},
      {"playback.seek", time},
      {"selection.split", time},
      {"duration", valueOrDelta},
      {"trim.offset", valueOrDelta},
      {"trim.length", valueOrDelta},
      {"playbackSpeed", valueOrDelta},
      {"volume", valueOrDelta},
      {"timeOffset", valueOrDelta},
      {"animation.in", type},
      {"animation.out", type},
      {"animation.loop", type},
      {"rename", R"({"name":"string"})"},
      {"lock.toggle", R"({"scope":"string"})"},
      {"page.duplicate", R"({"id":"number"})"},
      {"page.remove", R"({"id":"number"})"},
      {"page.size", R"({"width":"number","height":"number","id":"number"})"},
      {"page.background.toggle", R"({"enabled":"boolean","id":"number"})"},
      {"page.title.edit", R"({"page":"number"})"},
      {"zoom", R"({"level":"number","factor":"number","x":"number","y":"number"})"},
      {"pan", R"({"dx":"number","dy":"number"})"},
      {"zoom.toBlock", R"({"id":"number","padding":"number"})"},
      {"zoom.toPage", R"({"padding":"number"})"},
      {"zoom.autoFit.toggle", R"({"axis":"Both|Horizontal|Vertical"})"},
      {"scene.size", R"({"width":"number","height":"number"})"},
      {"scene.layout", R"({"layout":"Free|VerticalStack|HorizontalStack|DepthStack"})"},
      {"select", R"({"ids":"number[]"})"},
      {"select.byType", type},
      {"secondaryAction", R"({"blockId":"number|null","x":"number","y":"number"})"},
      {"drag.begin", drag},
      {"drag.end", drag},
  };
}();

TEST(EditorActionsTest, RegistersEveryBuiltInKeyInOrderWithItsSchema) {
  core::ActionRegistry registry;
  std::vector<std::string> added;
  // Connected before registration, because the order is checked from the signals received;
  // connecting later would leave the list empty.
  ecs::Sink{registry.addedSignal}.connectCallable([&added](const std::string& key) { added.push_back(key); });
  registerBuiltInActions(registry);
  registry.markCurrentAsDefaults();

  // Guards the hand-written list itself: adding or dropping an action means changing this count as
  // well as the keys.
  ASSERT_EQ(kExpectedKeys.size(), 100u);
  EXPECT_EQ(added, kExpectedKeys);
  ASSERT_EQ(builtInActions().size(), kExpectedKeys.size());
  for (const std::string& key : kExpectedKeys) {
    // Asserted rather than expected, since the lines below dereference the result of get and call
    // at on the defaults for the same key.
    ASSERT_TRUE(registry.has(key)) << key;
    // The defaults hold the very callables that were registered.
    ASSERT_EQ(registry.defaults.count(key), 1u) << key;
    // Compares shared pointers, so an equal but separately created action would not pass.
    EXPECT_EQ(registry.defaults.at(key), registry.get(key)) << key;
    const std::optional<std::string> schema = registry.get(key)->getArgumentsSchema();
    const auto expected = kExpectedSchemas.find(key);
    // A key left out of the schema map must report no schema at all; an empty string would fail
    // here.
    if (expected == kExpectedSchemas.end()) {
      EXPECT_FALSE(schema.has_value()) << key;
      continue;
    }
    ASSERT_TRUE(schema.has_value()) << key;
    EXPECT_EQ(*schema, expected->second) << key;
    // Text equality alone would accept a typing slip made both here and in the engine, so the
    // schema must also parse as a JSON object.
    EXPECT_TRUE(qor::types::parseJsonOrDiscarded(*schema).is_object()) << key;
  }
  // The loop shows that each expected key has a default; the size shows that there are no others.
  EXPECT_EQ(registry.defaults.size(), 100u);
}

TEST(EditorActionsTest, ALaterRegistrationReplacesTheActionButNotItsDefault) {
  // A stand-in for the engine's own "zoom", recording what it is given.
  struct RecordingAction : core::IActionCallable {
    void execute(const std::string& arguments, core::ActionCallback callback) override {
      received.push_back(arguments);
      // A callback may be empty, and calling an empty std::function throws.
      if (callback) callback("null", std::nullopt);
    }
    std::vector<std::string> received;
  };
  core::ActionRegistry registry;
  registerBuiltInActions(registry);
  registry.markCurrentAsDefaults();
  // Fetched before the replacement is registered, because afterwards get would no longer return
  // the built-in action to compare with the default.
  const std::shared_ptr<core::IActionCallable> builtIn = registry.get("zoom");
  auto replacement = std::make_shared<RecordingAction>();
  registry.registerAction("zoom", replacement);

  Outcome outcome;
  EXPECT_TRUE(registry.runAction("zoom", R"({"level":2,"x":1,"y":1})", record(outcome)));
  // One entry with identical text shows that the action ran once and that the registry handed the
  // arguments on without reformatting them.
  EXPECT_EQ(replacement->received, std::vector<std::string>{R"({"level":2,"x":1,"y":1})"});
  EXPECT_EQ(outcome.result, "null");
  EXPECT_EQ(registry.defaults.at("zoom"), builtIn);
}

TEST(EditorActionsTest, AnActionNotAvailableAnswersWithAnError) {
  core::ActionRegistry registry;
  registerBuiltInActions(registry);
  Outcome outcome;
  // The return value says only that the key was found. The action's own failure arrives through
  // the callback, as the result "false" plus an error text.
  EXPECT_TRUE(registry.runAction("zoom", R"({"level":2})", record(outcome)));
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.result, "false");
  ASSERT_TRUE(outcome.error.has_value());
  // The quotes are part of the search, so a message naming a longer key such as 'zoom.toBlock'
  // would not match.
  EXPECT_NE(outcome.error->find("'zoom'"), std::string::npos);
  EXPECT_FALSE(registry.get("zoom")->isEnabled());

  Outcome missing;
  // The key is misspelled on purpose. For an unknown key runAction returns false and never calls
  // the callback, so a caller waiting for an answer has to check the return value.
  EXPECT_FALSE(registry.runAction("zoom.toBlok", "", record(missing)));
  EXPECT_EQ(missing.calls, 0);
}

TEST(EditorActionsTest, ParsesArgumentTextLeniently) {
  struct Case {
    std::string text;
    nlohmann::json expected;
  };
  const nlohmann::json object = {{"dx", 1}, {"dy", 2.5}};
  // An array is unwrapped only when it has exactly one element and that element is an object. So
  // [{"dx":1,"dy":2.5}] gives the object, while two objects, [3,4] and [5] stay arrays. The text
  // null is valid JSON and gives a null value, not a discarded one.
  const std::vector<Case> cases = {
      {R"({"dx":1,"dy":2.5})", object},
      {R"([{"dx":1,"dy":2.5}])", object},
      {R"([{"a":1},{"b":2}])", nlohmann::json::array({{{"a", 1}}, {{"b", 2}}})},
      {"[3,4]", nlohmann::json::array({3, 4})},
      {"[5]", nlohmann::json::array({5})},
      {"null", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(parseActionArguments(c.text), c.expected) << c.text;
  // Empty, cut-off, commented and non-JSON text all give a discarded value instead of an
  // exception. Such a value is not an object either, so a check with is_object alone also turns it
  // away.
  for (const std::string text : {"", "{", "{\"dx\":1 /* no comments */}", "not json"}) {
    const nlohmann::json parsed = parseActionArguments(text);
    EXPECT_TRUE(parsed.is_discarded()) << text;
    EXPECT_FALSE(parsed.is_object()) << text;
  }
}

class SelectionOpCallableTest : public ::testing::Test {
 protected:
  std::shared_ptr<SelectionOpCallable> make(SelectionActionFunction function) {
    // Both lambdas capture the fixture, so the action must not be run after the test ends. The
    // selection is read when the host asks for it, which lets a test change it after calling make.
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
    // With a value of 2 this succeeds for blocks 4 and 6 and fails for 5, a mixed outcome within
    // one run.
    return block != 5 && arguments.value("value", 0.0) > 0.0;
  });
  EXPECT_TRUE(action->isEnabled());
  Outcome outcome;
  // A one-element array holding the object counts as the object.
  action->execute(R"([{"value":2}])", record(outcome));
  // Block 6 is still visited after 5 fails, so a failure does not stop the run. The check has to
  // come before the next execute, which appends to the same list.
  EXPECT_EQ(visited, (std::vector<Block>{4, 5, 6}));
  EXPECT_EQ(outcome.result, "true");
  EXPECT_FALSE(outcome.error.has_value());
  // Two blocks changed but only one step was added, so a single undo covers the whole selection.
  EXPECT_EQ(undoSteps, 1);

  // A negative value makes the function fail for every block: the result turns to "false" and the
  // undo count stays at 1.
  action->execute("{\"value\":-1}", record(outcome));
  EXPECT_EQ(outcome.result, "false");
  EXPECT_EQ(undoSteps, 1);
  // An empty callback still runs the action.
  action->execute(R"({"value":3})", nullptr);
  // With no callback, the undo count going from 1 to 2 is the evidence that the action ran and
  // succeeded.
  EXPECT_EQ(undoSteps, 2);
}

TEST_F(SelectionOpCallableTest, EmptySelectionReportsFalse) {
  int calls = 0;
  // Returns true whenever it is called, so the "false" below can only come from the selection
  // being empty.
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
  // The default of 0.0 applies only when the key is missing. A value that is present but is a
  // string makes the JSON library throw a type error, which execute has to catch.
  auto action = make([](Block, const nlohmann::json& arguments) { return arguments.value("value", 0.0) > 0.0; });
  Outcome outcome;
  EXPECT_NO_THROW(action->execute(R"({"value":"big"})", record(outcome)));
  // Two blocks are selected, yet the failure is answered once for the run and not once per block.
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.result, "false");
  ASSERT_TRUE(outcome.error.has_value());
  // This wording comes from the JSON library's exception, so the caller is given the underlying
  // cause and not just a general failure.
  EXPECT_NE(outcome.error->find("type must be number, but is string"), std::string::npos);
  EXPECT_EQ(undoSteps, 0);
}

}  // namespace
}  // namespace qor::editor
