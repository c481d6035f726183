// The editing style that the text calls leave for the text typed next while
// their block is edited.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "api/tests/text_edit_fixture.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/core/action_registry.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/text/font_style.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/text/text_enums.h"
#include "engine/types/color.h"

namespace qor::testing {
namespace {

// Checks how the styling calls treat a caret, a selection and a failure, using a typeface small
// enough that some styles cannot be met. A call on an empty range at the caret leaves the runs
// alone and is remembered for the text typed next; a call on a real range changes the runs at
// once. SelectedTextEditingStyle records the weight, the slant and the range such a call was
// about. The helper adds the typeface after the block is made and places the caret last, and the
// tests then look up runs by byte.
class TextEditingStyleCallsTest : public TextEditFixture {
 protected:
  // A block of `text` in the typeface "Sans" (regular r.ttf, bold b.ttf),
  // edited with the caret at `caret`.
  Block sansTextWithCaret(const std::string& text, std::int32_t caret) {
    // Made first: the new block's text is written as the text API writes
    // it, which drops the document typefaces that no text uses.
    const Block block = editedText(text);
    // Demanded by mergeTypeface; nothing here reads it afterwards.
    std::unordered_map<std::string, std::string> substitutions;
    assets::documentTypefaceSource(services().get<assets::AssetRegistry>())
        ->mergeTypeface(assets::Typeface{"Sans", {{"r.ttf", "Regular", 400, 0}, {"b.ttf", "Bold", 700, 0}}},
                        substitutions);
    // Typeface and file are set together, so the block's own font is the regular file of Sans. A
    // run without a font of its own falls back to it, which is why the tests read an empty run
    // font as regular.
    scene().registry.patch<designblocks::Text>(toEntity(block), [](designblocks::Text& t) {
      t.typeface = "Sans";
      t.fontFileUri = "r.ttf";
    });
    // Equal bounds make a bare caret.
    EXPECT_TRUE(qor().setTextCursorRange(caret, caret).hasValue());
    qor().update();
    return block;
  }
  // The run holding byte `at`.
  const designblocks::TextRunProps* runAt(Block block, std::int32_t at) {
    // Runs are half open: with runs 0 to 2 and 2 to 4, byte 2 belongs to the second. The result
    // points into the block's own run list, so look it up again after any call that may change the
    // runs. It is null when no run holds the byte, as with an empty list.
    for (const auto& run : textOf(block).textRuns) {
      if (run.runStart <= at && at < run.runEnd) return &run;
    }
    return nullptr;
  }
};

TEST_F(TextEditingStyleCallsTest, AStyleSetAtTheCaretReachesTheTextTypedThere) {
  const Block block = sansTextWithCaret("abcd", 2);
  // The range 2 to 2 holds no character; it names the caret. The 700 can be met because Sans has a
  // bold file.
  ASSERT_TRUE(qor().setTextFontWeight(block, static_cast<text::FontWeight>(700), 2, 2).hasValue());
  ASSERT_TRUE(qor().setTextCase(block, text::TextCase::Uppercase, 2, 2).hasValue());
  text::TextDecorationConfig underline;
  underline.lines = 1;
  ASSERT_TRUE(qor().setTextDecoration(block, underline, 2, 2).hasValue());
  // Twice the block's size, so the typed run cannot match by merely inheriting it.
  const float size = textOf(block).fontSize * 2.0f;
  ASSERT_TRUE(qor().setTextFontSize(block, size, 2, 2).hasValue());
  // Nothing of the text changed yet.
  for (const auto& run : textOf(block).textRuns) {
    EXPECT_FALSE(run.font.has_value());
    EXPECT_EQ(run.textCase, text::TextCase::Normal);
  }

  // No compositionStart came before; the update alone inserts at the caret.
  run("qor/text/compositionUpdate", text::CompositionUpdate{"XY", 2});
  EXPECT_EQ(textOf(block).text, "abXYcd");
  const auto* typed = runAt(block, 2);
  ASSERT_NE(typed, nullptr);
  // X and Y take bytes 2 and 3, so one run ending at 4 shows that both letters got the same
  // pending style.
  EXPECT_EQ(typed->runEnd, 4);
  EXPECT_EQ(typed->font, std::optional<std::string>("b.ttf"));
  EXPECT_EQ(typed->textCase, text::TextCase::Uppercase);
  EXPECT_EQ(typed->textDecorationLine, 1);
  EXPECT_EQ(typed->fontSize, std::optional<float>(size));
  // The text around it keeps the block's font.
  for (const std::int32_t at : {0, 1, 4, 5}) {
    // Bytes 0 and 1 are a and b, 4 and 5 are c and d after the insertion moved them by two.
    const auto* around = runAt(block, at);
    ASSERT_NE(around, nullptr) << at;
    EXPECT_FALSE(around->font.has_value()) << at;
    EXPECT_EQ(around->textCase, text::TextCase::Normal) << at;
    EXPECT_FALSE(around->fontSize.has_value()) << at;
  }
}

TEST_F(TextEditingStyleCallsTest, ABoldSelectionIsToggledAsAWholeAndRecordedForIt) {
  const Block block = sansTextWithCaret("abcdef", 6);
  ASSERT_TRUE(qor().setTextCursorRange(1, 4).hasValue());
  qor().update();
  // With -1 for both bounds the call works on the edit's selection, as the recorded range of 1 to
  // 4 shows.
  ASSERT_TRUE(qor().toggleBoldFont(block, -1, -1).hasValue());
  const auto& style = scene().registry.get<text::SelectedTextEditingStyle>(toEntity(block));
  EXPECT_EQ(static_cast<int>(style.fontWeight), 700);
  EXPECT_EQ(style.range, (std::optional<std::pair<std::int32_t, std::int32_t>>{{1, 4}}));
  ASSERT_NE(runAt(block, 1), nullptr);
  EXPECT_EQ(runAt(block, 1)->font, std::optional<std::string>("b.ttf"));
  EXPECT_FALSE(runAt(block, 0)->font.has_value());
  // Byte 4 is the first one past the selection, so a bound taken as inclusive would fail here.
  EXPECT_FALSE(runAt(block, 4)->font.has_value());
  // Toggled again over the same selection: all bold, so back to regular.
  ASSERT_TRUE(qor().toggleBoldFont(block, -1, -1).hasValue());
  EXPECT_EQ(static_cast<int>(scene().registry.get<text::SelectedTextEditingStyle>(toEntity(block)).fontWeight), 400);
  // The answer lists each weight once: a single 400 for six letters means no bold is left
  // anywhere.
  EXPECT_EQ(qor().getTextFontWeights(block, 0, 6).value(), std::vector<text::FontWeight>{text::FontWeight{400}});
}

TEST_F(TextEditingStyleCallsTest, TextActionsStyleTheSelectionOfTheEdit) {
  const Block block = sansTextWithCaret("abcdef", 6);
  ASSERT_TRUE(qor().setTextCursorRange(1, 4).hasValue());
  qor().update();
  auto runAction = [&](const std::string& key, const std::string& arguments) {
    // Keeps this value if the callback has not run by the time runAction returns. No update comes
    // in between, so the actions have to answer at once.
    std::string reported = "none";
    services().get<core::ActionRegistry>().runAction(
        key, arguments, [&](const std::string& result, const std::optional<std::string>&) { reported = result; });
    return reported;
  };
  // The arguments name neither a block nor a range; the action finds both from the running edit.
  EXPECT_EQ(runAction("text.color", R"({"color": {"r": 1, "g": 0, "b": 0, "a": 1}})"), "true");
  EXPECT_EQ(runAction("text.case", R"({"case": "Uppercase"})"), "true");
  EXPECT_EQ(runAction("text.toggleBold", "{}"), "true");
  const types::Color red = types::makeSRGBColor(1.0f, 0.0f, 0.0f, 1.0f);
  for (std::int32_t at = 0; at < 6; ++at) {
    const bool selected = at >= 1 && at < 4;
    const auto* run = runAt(block, at);
    ASSERT_NE(run, nullptr) << at;
    // Comparing with the flag checks both ways: bytes 1 to 3 must have the style, and 0, 4 and 5
    // must not.
    EXPECT_EQ(run->color == std::optional<types::Color>(red), selected) << at;
    EXPECT_EQ(run->textCase == text::TextCase::Uppercase, selected) << at;
    EXPECT_EQ(run->font == std::optional<std::string>("b.ttf"), selected) << at;
  }
}

TEST_F(TextEditingStyleCallsTest, AFailedWeightOrSlantTellsTheStylesListenersAsASuccessfulOneDoes) {
  const Block block = sansTextWithCaret("abcdef", 6);
  leaveTextMode();
  appearance::AppearanceSignalCounter<text::SelectedTextEditingStyle> signals(scene().registry);
  // Counts both kinds of signal, because a call may either create the style component or change
  // one that is there.
  const auto notices = [&] { return signals.constructed() + signals.updated(); };
  const auto styleOf = [&]() -> const text::SelectedTextEditingStyle& {
    return scene().registry.get<text::SelectedTextEditingStyle>(toEntity(block));
  };
  using Call = std::function<QORResult<void>(std::int32_t, std::int32_t)>;
  const auto weight = [&](std::uint16_t value) -> Call {
    // The value is copied since it is a parameter of the outer lambda and is gone when the stored
    // call runs. The block outlives the calls and may be held by reference.
    return [&, value](std::int32_t f, std::int32_t t) {
      return qor().setTextFontWeight(block, text::FontWeight{value}, f, t);
    };
  };
  const auto slant = [&](text::FontStyle value) -> Call {
    return [&, value](std::int32_t f, std::int32_t t) { return qor().setTextFontStyle(block, value, f, t); };
  };
  struct Case {
    const char* what;
    Call succeeding, failing;
  };
  // Sans has 400 and 700 upright only: 900 and italic fail.
  const std::vector<Case> cases = {
      {"weight", weight(700), weight(900)},
      {"slant", slant(text::FontStyle::Normal), slant(text::FontStyle::Italic)},
  };
  for (const Case& c : cases) {
    int before = notices();
    ASSERT_TRUE(c.succeeding(0, 3).hasValue()) << c.what;
    // Only the difference matters: the failing call must send as many notices as the succeeding
    // one, whatever that number is.
    const int succeeded = notices() - before;
    before = notices();
    EXPECT_FALSE(c.failing(3, 6).hasValue()) << c.what;
    EXPECT_EQ(notices() - before, succeeded) << c.what;
    // The style stands for the range with its old weight and slant.
    EXPECT_EQ(styleOf().range, (std::optional<std::pair<std::int32_t, std::int32_t>>{{3, 6}})) << c.what;
    EXPECT_EQ(static_cast<int>(styleOf().fontWeight), 400) << c.what;
    EXPECT_FALSE(styleOf().italic) << c.what;
  }
}

// A refused toggle left the text its default run, split at the bounds and
// merged again: a change the saved document held.
TEST_F(TextEditingStyleCallsTest, AFailedToggleLeavesTheTextAsItWas) {
  const Block block = sansTextWithCaret("abcdef", 6);
  leaveTextMode();
  // No italic in Sans: the toggle finds no font for any run.
  scene().registry.remove<editor::TextWasEditedTag>(toEntity(block));
  // An empty run list is the state most easily disturbed: splitting at 1 and 3 would first need a
  // default run over the whole text, and merging back would leave that run behind.
  scene().registry.patch<designblocks::Text>(toEntity(block), [](designblocks::Text& t) { t.textRuns.clear(); });
  // Created after the patch above, which would otherwise be counted as an update.
  appearance::AppearanceSignalCounter<designblocks::Text> texts(scene().registry);
  EXPECT_FALSE(qor().toggleItalicFont(block, 1, 3).hasValue());
  EXPECT_TRUE(textOf(block).textRuns.empty());
  // Equal content is not enough: a change that was made and then undone would still have told the
  // listeners.
  EXPECT_EQ(texts.updated(), 0);
  EXPECT_FALSE(scene().registry.allOf<editor::TextWasEditedTag>(toEntity(block)));
}

}  // namespace
}  // namespace qor::testing
