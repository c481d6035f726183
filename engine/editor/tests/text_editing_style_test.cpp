// The editing style of a text block: which run gives it, what it takes from
// the run and its font, when two styles count as equal, and a style kept
// for the caret it was recorded for.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/ecs/registry.h"
#include "engine/editor/text/text_editing_style.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/text/text_enums.h"
#include "engine/model/types/component_values.h"

namespace qor::editor {
namespace {

using designblocks::Text;
using designblocks::TextRunProps;
using text::SelectedTextEditingStyle;

// Red belongs to a run and blue is handed in as the block's colour, so a result tells which of the
// two it came from. Black is in neither, which marks a colour written by a style.
const types::Color kRed = types::makeSRGBColor(1, 0, 0, 1);
const types::Color kBlue = types::makeSRGBColor(0, 0, 1, 1);
const types::Color kBlack = types::makeSRGBColor(0, 0, 0, 1);

// Gives each test a registry whose document typefaces hold one family, "Sans", with a regular, a
// bold and an italic font. There is no bold italic and no second family, so a lookup for either
// finds nothing.
class TextEditingStyleTest : public ::testing::Test {
 protected:
  TextEditingStyleTest() {
    // The callbacks do nothing because no test here applies an asset to a scene.
    auto source = std::make_unique<assets::LocalAssetSource>(
        std::string(assets::documentTypefacesSourceId), std::vector<std::string>{},
        [](const assets::FindAssetResult&, const assets::ApplyAssetCallback&) {},
        [](const assets::FindAssetResult&, std::uint32_t, const assets::ApplyAssetToBlockCallback&) {});
    // The call needs a map to be passed in; its contents are not looked at afterwards.
    std::unordered_map<std::string, std::string> substitutions;
    source->mergeTypeface({"Sans", {{"r.ttf", "Regular", 400, 0}, {"b.ttf", "Bold", 700, 0}, {"i.ttf", "Italic", 400, 1}}},
                          substitutions);
    // The typeface has to be merged before this line, since the move leaves the local pointer
    // null.
    assets_.add(std::string(assets::documentTypefacesSourceId), std::move(source));
  }

  // "abcdef" in Sans regular, with "abc" a red bold run and "def" a run of
  // the block's own font, size 20 and underlined.
  static Text twoRuns() {
    Text text;
    text.text = "abcdef";
    text.typeface = "Sans";
    text.fontFileUri = "r.ttf";
    text.fontSize = 12.0f;
    // No size is set on this run, so its style falls back to the block's 12.
    TextRunProps bold;
    bold.color = kRed;
    bold.font = "b.ttf";
    bold.typeface = "Sans";
    bold.runStart = 0;
    bold.runEnd = 3;
    // Neither colour nor font is set, so both come from the block: the colour passed by the caller
    // and "r.ttf" at weight 400.
    TextRunProps plain;
    plain.fontSize = 20.0f;
    plain.textDecorationLine = 1;
    plain.runStart = 3;
    plain.runEnd = 6;
    // The runs are in order, meet at 3 and end at the text's length, 6. Tests that build runs by
    // hand have to keep that.
    text.textRuns = {bold, plain};
    return text;
  }

  assets::AssetRegistry assets_;
  // Six one-byte graphemes give seven boundaries, so grapheme index and byte offset are the same
  // number in these tests.
  const std::vector<std::int32_t> offsets_{0, 1, 2, 3, 4, 5, 6};
};

// A caret at n takes the style of grapheme n - 1. Caret 3 therefore looks at grapheme 2 and gets
// the red run although the next run starts at 3. Caret 0 has nothing to its left and uses grapheme
// 0.
TEST_F(TextEditingStyleTest, TheRunLeftOfTheCaretGivesTheStyle) {
  const Text text = twoRuns();
  struct Case {
    std::int32_t caret;
    types::Color color;
    std::uint16_t weight;
    float size;
    std::uint8_t lines;
  };
  const Case cases[] = {
      {0, kRed, 700, 12.0f, 0},   // grapheme 0
      {1, kRed, 700, 12.0f, 0},   // grapheme 0
      {3, kRed, 700, 12.0f, 0},   // between the runs: the left one
      {4, kBlue, 400, 20.0f, 1},  // grapheme 3: the block's colour and font
      {6, kBlue, 400, 20.0f, 1},
  };
  for (const Case& c : cases) {
    // The block's colour is a separate argument, used when the run has none of its own. The red
    // rows show that a run's colour wins over it.
    const SelectedTextEditingStyle style = getEditingStyleAtCursor(assets_, c.caret, text, kBlue, offsets_);
    EXPECT_EQ(style.color, c.color) << c.caret;
    EXPECT_EQ(static_cast<std::uint16_t>(style.fontWeight), c.weight) << c.caret;
    EXPECT_EQ(style.fontSize, c.size) << c.caret;
    EXPECT_EQ(style.decoration.lines, c.lines) << c.caret;
    EXPECT_EQ(style.typeface, "Sans") << c.caret;
    EXPECT_FALSE(style.italic) << c.caret;
  }
  // A run font the typeface does not list: no typeface, 400, upright; the
  // run's colour still counts.
  Text unlisted = twoRuns();
  // The run's typeface field still says "Sans". The style's typeface comes out empty all the same,
  // because the name counts only together with a font found in that family.
  unlisted.textRuns[0].font = "other.ttf";
  // The second argument is the index of a run, not a caret position.
  const SelectedTextEditingStyle style = makeEditingStyleForRun(assets_, 0, unlisted, kBlue);
  EXPECT_EQ(style.typeface, "");
  EXPECT_EQ(static_cast<std::uint16_t>(style.fontWeight), 400);
  EXPECT_EQ(style.color, kRed);
  // A block without runs: the block's own style.
  Text bare = twoRuns();
  bare.textRuns.clear();
  const SelectedTextEditingStyle own = getEditingStyleAtCursor(assets_, 2, bare, kBlue, offsets_);
  EXPECT_EQ(own.color, kBlue);
  EXPECT_EQ(own.fontSize, 12.0f);
  EXPECT_EQ(own.typeface, "Sans");
}

// Two styles that differ in size or in the recorded range compare equal, so this comparison cannot
// be used to detect a change of either.
TEST_F(TextEditingStyleTest, EqualityIgnoresSizeAndRange) {
  SelectedTextEditingStyle base;
  base.color = kRed;
  base.typeface = "Sans";
  // Each call starts from a fresh copy of base, so every line below tests a single field.
  const auto changed = [&](auto change) {
    SelectedTextEditingStyle other = base;
    change(other);
    return other;
  };
  EXPECT_EQ(base, changed([](auto& s) { s.fontSize = 99.0f; }));
  EXPECT_EQ(base, changed([](auto& s) { s.range = std::pair{1, 2}; }));
  EXPECT_NE(base, changed([](auto& s) { s.color = kBlue; }));
  EXPECT_NE(base, changed([](auto& s) { s.fontWeight = text::FontWeight{700}; }));
  EXPECT_NE(base, changed([](auto& s) { s.italic = true; }));
  EXPECT_NE(base, changed([](auto& s) { s.textCase = text::TextCase::Uppercase; }));
  EXPECT_NE(base, changed([](auto& s) { s.decoration.underlineColor = kBlack; }));
  // NaN equals no number, so the styles differ whatever thickness base holds.
  EXPECT_NE(base, changed([](auto& s) { s.decoration.underlineThickness = std::nanf(""); }));
  EXPECT_NE(base, changed([](auto& s) { s.typeface = "Serif"; }));
}

TEST_F(TextEditingStyleTest, AStyleRecordedForTheCaretStaysUntilTheCaretMoves) {
  ecs::Registry scene;
  const ecs::Entity block = scene.create();
  scene.emplace<Text>(block, twoRuns());
  // Supplies the colour for runs that have none, in the role of the colour argument in the tests
  // above.
  scene.emplace<types::FillColor>(block, types::FillColor{kBlue});
  text::TextEditingState state;
  // Caret 5 looks at grapheme 4, in the run 3-6. That run has no colour, so the fill's blue is
  // expected.
  state.cursorPosition = 5;
  getSelectedTextEditingStyle(scene, assets_, block, state, offsets_);
  // The refresh leaves its result as a component on the block. The assertion ends the test before
  // the reads below if that component is absent.
  ASSERT_TRUE(scene.allOf<SelectedTextEditingStyle>(block));
  EXPECT_EQ(scene.get<SelectedTextEditingStyle>(block).color, kBlue);

  // Bold switched on at the caret, recorded for it, survives a refresh.
  scene.patch<SelectedTextEditingStyle>(block, [](SelectedTextEditingStyle& s) {
    s.fontWeight = text::FontWeight{700};
    // An empty range at the caret ties the style to position 5. It matches the state's caret,
    // which is what lets the style outlive the next refresh.
    s.range = std::pair{5, 5};
  });
  getSelectedTextEditingStyle(scene, assets_, block, state, offsets_);
  // The run at the caret uses the regular font at 400, so 700 can come only from the recorded
  // style.
  EXPECT_EQ(static_cast<std::uint16_t>(scene.get<SelectedTextEditingStyle>(block).fontWeight), 700);

  // A selection takes its first grapheme's run.
  state.selectionRange = {1, 4};
  // The caret is still at 5, in the run without a colour. Red shows that a selection takes
  // precedence over both the caret and the style recorded for it.
  getSelectedTextEditingStyle(scene, assets_, block, state, offsets_);
  EXPECT_EQ(scene.get<SelectedTextEditingStyle>(block).color, kRed);
  // The style worked out anew carries no range, so the bold recorded for the caret is gone and
  // later refreshes have no record to keep.
  EXPECT_FALSE(scene.get<SelectedTextEditingStyle>(block).range.has_value());
}

// The three flags choose whether size, font and colour are written; parts not chosen stay as each
// run had them. Runs are cut at the ends of the range, while an empty or reversed range leaves
// them whole, without even a cut.
TEST_F(TextEditingStyleTest, AStyleIsWrittenIntoTheRunsOfARangeByItsChosenParts) {
  SelectedTextEditingStyle style;
  style.color = kBlack;
  style.fontSize = 30.0f;
  style.typeface = "Sans";
  // Weight 400 with italic picks "i.ttf" from "Sans". The font is found through the family, not
  // named by the style.
  style.fontWeight = text::FontWeight{400};
  style.italic = true;
  struct Case {
    const char* what;
    std::int32_t from, to;
    bool size, font, color;
    // "Serif" is not in the fixture's registry, so a row using it finds no font to write.
    std::string typeface;  // of the style
    // The runs after the write: [start, end) with colour, font and size.
    std::vector<std::tuple<std::int32_t, std::int32_t, std::optional<types::Color>, std::optional<std::string>,
                           std::optional<float>>>
        runs;
  };
  const std::optional<types::Color> red = kRed, black = kBlack;
  const std::optional<std::string> bold = std::string("b.ttf"), italic = std::string("i.ttf");
  const std::optional<float> none;
  // In the first row the range 2-4 cuts both runs and makes four. The pieces 2-3 and 3-4 are both
  // black but stay apart, because one keeps the bold font and the other size 20.
  const std::vector<Case> cases = {
      {"colour only", 2, 4, false, false, true, "Sans",
       {{0, 2, red, bold, none}, {2, 3, black, bold, none}, {3, 4, black, std::nullopt, 20.0f},
        {4, 6, std::nullopt, std::nullopt, 20.0f}}},
      {"size only", 0, 6, true, false, false, "Sans",
       {{0, 3, red, bold, 30.0f}, {3, 6, std::nullopt, std::nullopt, 30.0f}}},
      {"the typeface's font for the weight and slant", 1, 3, false, true, false, "Sans",
       {{0, 1, red, bold, none}, {1, 3, red, italic, none}, {3, 6, std::nullopt, std::nullopt, 20.0f}}},
      {"a typeface without that font leaves the runs' own", 1, 3, false, true, false, "Serif",
       {{0, 3, red, bold, none}, {3, 6, std::nullopt, std::nullopt, 20.0f}}},
      {"an empty range", 2, 2, true, true, true, "Sans",
       {{0, 3, red, bold, none}, {3, 6, std::nullopt, std::nullopt, 20.0f}}},
      {"a reversed range", 4, 2, true, true, true, "Sans",
       {{0, 3, red, bold, none}, {3, 6, std::nullopt, std::nullopt, 20.0f}}},
  };
  for (const Case& c : cases) {
    // The call edits the text in place, so each row needs a fresh one.
    Text text = twoRuns();
    // The style is shared by the rows, so the typeface has to be set each time or "Serif" would
    // carry over to the rows after it.
    style.typeface = c.typeface;
    applyEditingStyleToTextRange(assets_, style, c.from, c.to, offsets_, c.size, c.font, c.color, text);
    // The loop below indexes the actual runs by the expected ones, so the test must stop here if
    // the counts differ.
    ASSERT_EQ(text.textRuns.size(), c.runs.size()) << c.what;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      const auto& [start, end, color, font, size] = c.runs[i];
      const TextRunProps& run = text.textRuns[i];
      EXPECT_EQ(std::pair(run.runStart, run.runEnd), std::pair(start, end)) << c.what << ", run " << i;
      EXPECT_EQ(run.color, color) << c.what << ", run " << i;
      EXPECT_EQ(run.font, font) << c.what << ", run " << i;
      EXPECT_EQ(run.fontSize, size) << c.what << ", run " << i;
    }
  }
}

}  // namespace
}  // namespace qor::editor
