// The built-in text actions on the selected blocks: which argument forms
// they take, what they write through the facade and what they report.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/core/action_registry.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/text/text_enums.h"
#include "engine/types/color.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// A test selects a block, runs an action by its key with JSON text as arguments, and then checks
// two things: what the action reported, and what the block now holds. The block is not named in
// the arguments, so without a selection an action has nothing to work on.
class TextActionsTest : public AppearanceTest {
 protected:
  // Hides the base method of the same name, so the qualified call is required. The fixed size of
  // 12 is the starting point for the expected sizes below.
  Block textBlock(const std::string& text) { return AppearanceTest::textBlock(text, 12.0f); }
  // Reads the component directly, past the facade. Fetch it again after each action instead of
  // keeping the reference.
  const db::Text& textOf(Block block) { return reg().get<db::Text>(toEntity(block)); }
  // The action's reported result ("true", "false").
  std::string run(const std::string& key, const std::string& arguments) {
    // If the callback does not run, "none" is returned and matches neither "true" nor "false". The
    // callback refers to this local variable, so it has to be called before runAction returns.
    std::string reported = "none";
    services().get<core::ActionRegistry>().runAction(
        key, arguments, [&](const std::string& result, const std::optional<std::string>&) { reported = result; });
    return reported;
  }
};

TEST_F(TextActionsTest, ValueOrDeltaActionsWriteTheSelectedText) {
  const Block block = textBlock("Hello");
  ASSERT_TRUE(qor().select(block).hasValue());
  struct Case {
    std::string key, arguments, reported;
    float fontSize, lineHeight;
  };
  // The rows share one block and build on each other, so their order matters. The size goes 12 - 2
  // = 10, then to 20, where value wins over delta 5; zero and a bare array are refused and leave
  // 20. Line height goes 1 + 0.5 = 1.5, and -1 leaves it there.
  const std::vector<Case> cases{
      {"text.fontSize", R"({"delta": -2})", "true", 10.0f, 1.0f},
      {"text.fontSize", R"({"value": 20, "delta": 5})", "true", 20.0f, 1.0f},
      {"text.fontSize", R"({"value": 0})", "false", 20.0f, 1.0f},
      {"text.fontSize", R"([1])", "false", 20.0f, 1.0f},
      {"text.lineHeight", R"({"delta": 0.5})", "true", 20.0f, 1.5f},
      {"text.lineHeight", R"({"value": -1})", "false", 20.0f, 1.5f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.key, c.arguments), c.reported) << c.key << " " << c.arguments;
    EXPECT_EQ(textOf(block).fontSize, c.fontSize) << c.key << " " << c.arguments;
    // Both fields are checked in every row, so an action that also alters the other one is caught.
    EXPECT_EQ(textOf(block).lineHeight, c.lineHeight) << c.key << " " << c.arguments;
  }
}

TEST_F(TextActionsTest, NamedValuesMustBeSpelledExactly) {
  const Block block = textBlock("Hello");
  ASSERT_TRUE(qor().select(block).hasValue());
  EXPECT_EQ(run("text.align", R"({"alignment": "center"})"), "false");
  EXPECT_EQ(run("text.align", R"({"alignment": "Center"})"), "true");
  EXPECT_EQ(textOf(block).horizontalAlignment, types::HorizontalTextAlignment::Center);
  EXPECT_EQ(run("text.case", R"({"case": "uppercase"})"), "false");
  EXPECT_EQ(run("text.case", R"({"case": "Uppercase"})"), "true");
  EXPECT_EQ(qor().getTextCases(block, -1, -1).value(), std::vector{text::TextCase::Uppercase});
  EXPECT_EQ(run("text.list", R"({"style": "Ordered"})"), "true");
  EXPECT_EQ(qor().getTextListStyle(block, 0).value(), text::ListStyle::Ordered);
}

TEST_F(TextActionsTest, ColourArgumentsTakeObjectsAndArrays) {
  const Block block = textBlock("Hello");
  ASSERT_TRUE(qor().select(block).hasValue());
  const types::Color red = types::makeSRGBColor(1, 0, 0, 1);
  const types::Color black = types::makeSRGBColor(0, 0, 0, 1);
  struct Case {
    std::string arguments, reported;
    types::Color color;
  };
  // Missing components are filled in: [1, 0, 0] gets alpha 1, and {"r": 1} gets zero green and
  // blue as well. A colour name or a two-number array is not refused but written as black. Red and
  // black alternate, so a row that wrote nothing would still show the previous row's colour and
  // fail.
  for (const Case& c : std::vector<Case>{{R"({"color": [1, 0, 0]})", "true", red},
                                         {R"({"color": "red"})", "true", black},
                                         {R"({"color": {"r": 1}})", "true", red},
                                         {R"({"color": [1, 0]})", "true", black}}) {
    EXPECT_EQ(run("text.color", c.arguments), c.reported) << c.arguments;
    EXPECT_EQ(qor().getTextColors(block, -1, -1).value(), std::vector{c.color}) << c.arguments;
  }
  // A missing colour is refused, unlike a malformed one.
  EXPECT_EQ(run("text.color", R"({})"), "false");
}

TEST_F(TextActionsTest, WithoutFontsOrSelectionNothingChanges) {
  const Block block = textBlock("Hello");
  // Runs before the selection is made. The value itself is acceptable, so the refusal comes from
  // having no block selected.
  EXPECT_EQ(run("text.fontSize", R"({"value": 30})"), "false");
  ASSERT_TRUE(qor().select(block).hasValue());
  // The block's typeface is not listed: no weight to toggle from.
  EXPECT_EQ(run("text.toggleBold", ""), "false");
  EXPECT_EQ(run("text.typeface", R"({"typeface": {"name": "X", "fonts": ["a.ttf"]}})"), "false");
  EXPECT_EQ(textOf(block).typeface, "");
}

TEST_F(TextActionsTest, EachTextActionThatChangesTheSelectionRecordsOneUndoStep) {
  // A text block of its own type, so that its text travels with the scene
  // document that undo reloads.
  const Block block = createBlockIn("//velmar.qor/text", page);
  ASSERT_TRUE(qor().setString(block, "text/text", "Hello").hasValue());
  ASSERT_TRUE(qor().setFloat(block, "text/fontSize", 12.0f).hasValue());
  ASSERT_TRUE(qor().select(block).hasValue());
  // Closes the setup with a step of its own. This is the state, with size 12, that the second undo
  // returns to.
  ASSERT_TRUE(qor().addUndoStep().hasValue());
  qor().update();
  EXPECT_EQ(run("text.fontSize", R"({"value": 20})"), "true");
  // update() follows each action before the next one runs, and the undo checks expect the two
  // changes in separate steps.
  qor().update();
  EXPECT_EQ(run("text.lineHeight", R"({"value": 2})"), "true");
  qor().update();

  ASSERT_TRUE(qor().undo().hasValue());
  qor().update();
  EXPECT_EQ(qor().getFloat(block, "text/fontSize").value(), 20.0f);
  // The test never sets the initial line height, so it checks only that 2 is gone. The size of 20
  // above shows that the first undo took back one action and not both.
  EXPECT_NE(qor().getTextLineHeight(block, 0).value(), 2.0f);
  ASSERT_TRUE(qor().undo().hasValue());
  qor().update();
  EXPECT_EQ(qor().getFloat(block, "text/fontSize").value(), 12.0f);

  // An action that changed nothing records no step: the redo steps stay.
  EXPECT_EQ(run("text.fontSize", R"({"value": 0})"), "false");
  // Run as after the other actions, so that a step recorded during the update would be noticed
  // too.
  qor().update();
  // Both actions have been undone, so there are steps to redo. Recording a new step would discard
  // them and make this false.
  EXPECT_TRUE(qor().canRedo().value());
}

}  // namespace
}  // namespace qor::testing::appearance
