// Ranges of a text block's text through the facade: replacing, removing and
// colouring ranges, the colours each range reports, and the range checks.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/commands/execute.h"
#include "engine/reflection/meta_type.h"
#include "engine/editor/text/typeface_fonts.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/text/text_enums.h"
#include "engine/model/types/component_values.h"
#include "engine/types/color.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// Edits and queries ranges of small text blocks through the facade and compares the resulting
// string, runs, colours, cases and kernings with values worked out by hand. A range is a pair of
// grapheme indices, start included and end excluded, where -1 leaves a bound open. Tests build a
// block, change part of it through qor(), then read it back through the facade or straight from
// the db::Text component. Within a test the calls build on one another, since later expectations
// depend on the runs that earlier calls left behind.
const types::Color red = types::makeSRGBColor(1, 0, 0, 1);
const types::Color blue = types::makeSRGBColor(0, 0, 1, 1);
const types::Color green = types::makeSRGBColor(0, 1, 0, 1);
const types::Color black = types::makeSRGBColor(0, 0, 0, 1);

class TextRangesTest : public AppearanceTest {
 protected:
  // Reads the component itself rather than asking the facade, so tests can check the stored string
  // and runs. The block has to carry a db::Text.
  const db::Text& textOf(Block block) { return reg().get<db::Text>(toEntity(block)); }
  // A failed query marks the running test as failed, names the bounds and yields an empty list, so
  // value() is not called on an error.
  std::vector<types::Color> colors(Block block, std::int32_t from, std::int32_t to) {
    auto result = qor().getTextColors(block, from, to);
    EXPECT_TRUE(result.hasValue()) << from << ", " << to;
    return result.hasValue() ? result.value() : std::vector<types::Color>{};
  }
};

TEST_F(TextRangesTest, HostIndicesAreCheckedBeforeAnySlicing) {
  struct Case {
    std::int32_t from, to;
    std::string error;
  };
  // "abc" accepts the indices 0 to 3, where 3 is the position behind the last letter. The start is
  // judged first: {4, 4} breaks both bounds but reports the FROM error. In {2, 1} both indices lie
  // inside the text, and the end is blamed for coming before the start.
  const std::vector<Case> cases = {
      {-1, -1, ""},
      {0, 3, ""},
      {3, 3, ""},
      {-1, 1, ""},
      {4, -1, "BLOCK.TEXT_RANGE_FROM_OUT_OF_RANGE"},
      {4, 4, "BLOCK.TEXT_RANGE_FROM_OUT_OF_RANGE"},
      {-1, 4, "BLOCK.TEXT_RANGE_TO_OUT_OF_RANGE"},
      {2, 1, "BLOCK.TEXT_RANGE_TO_OUT_OF_RANGE"},
      {0, 2147483647, "BLOCK.TEXT_RANGE_TO_OUT_OF_RANGE"},
  };
  for (const Case& c : cases) {
    // The removal comes last on this block because it shortens the text: after removing 0 to 3
    // nothing is left, and index 3 would then be refused. The replacement needs a full "abc" of
    // its own for the same reason.
    const Block block = textBlock("abc");
    EXPECT_EQ(errorIdOf(qor().getTextColors(block, c.from, c.to)), c.error) << c.from << ", " << c.to;
    EXPECT_EQ(errorIdOf(qor().setTextColor(block, red, c.from, c.to)), c.error) << c.from << ", " << c.to;
    EXPECT_EQ(errorIdOf(qor().removeText(block, c.from, c.to)), c.error) << c.from << ", " << c.to;
    const Block other = textBlock("abc");
    EXPECT_EQ(errorIdOf(qor().replaceText(other, "x", c.from, c.to)), c.error) << c.from << ", " << c.to;
    // Accepted ranges do change the text, for example {0, 3} turns it into "x", so only the
    // refused ones are compared with the original.
    if (!c.error.empty()) {
      EXPECT_EQ(textOf(other).text, "abc");
    }
  }
  // The empty text has only index 0.
  const Block empty = textBlock("");
  // The start 1 already lies behind the end of an empty text. In the next call the start 0 passes,
  // so the end 1 is what gets reported.
  EXPECT_EQ(errorIdOf(qor().removeText(empty, 1, -1)), "BLOCK.TEXT_RANGE_FROM_OUT_OF_RANGE");
  EXPECT_EQ(errorIdOf(qor().removeText(empty, 0, 1)), "BLOCK.TEXT_RANGE_TO_OUT_OF_RANGE");

  // The block is checked before the range.
  EXPECT_EQ(errorIdOf(qor().replaceText(graphic(), "x", 9, 9)), "BLOCK.NOT_A_TEXT_BLOCK_SIMPLE");
  EXPECT_EQ(errorIdOf(qor().getTextColors(kNeverIssued, 9, 9)), "BLOCK.UNKNOWN");
  EXPECT_EQ(errorIdOf(qor().removeText(destroyedBlock(), -1, -1)), "BLOCK.UNKNOWN");
}

TEST_F(TextRangesTest, ReplaceText) {
  struct Case {
    std::string before, inserted;
    std::int32_t from, to;
    std::string after;
  };
  // With a start given, an open end means an insertion: {2, -1} gives the same text as {2, 2}.
  // With only an end given, the range starts at 0, so {-1, 3} swaps "Hel" for "X". In the accent
  // case the first cluster is three bytes long, so index 1 stands for byte 3. In the placeholder
  // case the units are a, {{name}} and b, which puts index 2 just before b.
  const std::vector<Case> cases = {
      {"Hello World", "X", -1, -1, "X"},
      {"Hello World", "", -1, -1, ""},
      {"Hello World", "X", 2, -1, "HeXllo World"},
      {"Hello World", "X", 2, 2, "HeXllo World"},
      {"Hello World", "X", -1, 3, "Xlo World"},
      {"Hello World", "Earth", 6, 11, "Hello Earth"},
      {"Hello World", "!", 11, -1, "Hello World!"},
      // Indices count grapheme clusters: index 1 lies behind the whole first one.
      {"e\xcc\x81x", "_", 1, -1, "e\xcc\x81_x"},
      {"\xc3\xa9\xc3\xa9", "_", 1, 2, "\xc3\xa9_"},
      // A variable placeholder is one unit.
      {"a{{name}}b", "_", 2, -1, "a{{name}}_b"},
  };
  for (const Case& c : cases) {
    const Block block = textBlock(c.before);
    ASSERT_TRUE(qor().replaceText(block, c.inserted, c.from, c.to).hasValue()) << c.before << " " << c.from;
    EXPECT_EQ(textOf(block).text, c.after) << c.before << " " << c.from << ", " << c.to;
  }
}

TEST_F(TextRangesTest, RemoveText) {
  struct Case {
    std::int32_t from, to;
    std::string after;
  };
  // Here an open end runs to the end of the text, unlike in replaceText: {6, -1} deletes "World"
  // and keeps the space at index 5.
  const std::vector<Case> cases = {
      {-1, -1, ""}, {0, 5, " World"}, {6, -1, "Hello "}, {-1, 5, " World"},
      // An empty range removes the grapheme before it; at 0 nothing.
      {5, 5, "Hell World"}, {0, 0, "Hello World"},
  };
  for (const Case& c : cases) {
    const Block block = textBlock("Hello World");
    ASSERT_TRUE(qor().removeText(block, c.from, c.to).hasValue());
    EXPECT_EQ(textOf(block).text, c.after) << c.from << ", " << c.to;
  }
}

// Typefaces that only the changed range named leave the document typefaces.
TEST_F(TextRangesTest, ReplacingAndRemovingTextDropsTypefacesNoTextNamesAnyMore) {
  auto& assets = services().get<assets::AssetRegistry>();
  std::vector<std::string> notices;
  // The listener writes to notices by reference. The connection is declared after the vector, so
  // it is destroyed first.
  ecs::ScopedConnection connection = ecs::Sink{assets.contentsChangedSignal}.connectCallable(
      [&](const std::string& id) { notices.push_back(id); });
  // Adds a typeface with a single font to the document and makes the block name it in its second
  // run only: "Hello " up to 6 stays plain, "World" from 6 to 11 carries the name. The run bounds
  // are fixed, so the block must hold "Hello World".
  const auto typefaceNamedBy = [&](Block block, const std::string& name) {
    std::unordered_map<std::string, std::string> substitutions;
    assets::documentTypefaceSource(assets)->mergeTypeface(assets::Typeface{name, {{name + ".ttf", "Regular", 400, 0}}},
                                                          substitutions);
    reg().patch<db::Text>(toEntity(block), [&](db::Text& text) {
      db::TextRunProps plain;
      plain.runEnd = 6;
      db::TextRunProps named;
      named.runStart = 6;
      named.runEnd = 11;
      named.typeface = name;
      text.textRuns = {plain, named};
    });
  };
  struct Case {
    const char* name;
    bool replace;
    std::int32_t from, to;
    bool kept;
  };
  // The first case replaces the whole text and the second removes 5 to 11, so both take away the
  // entire named run 6 to 11. The third removes "He" from the plain run, and the typeface is still
  // in use. Each case has its own typeface name, so blocks left from earlier cases cannot keep it
  // in the document.
  const std::vector<Case> cases = {
      {"Replaced", true, -1, -1, false}, {"Removed", false, 5, 11, false}, {"Untouched", false, 0, 2, true}};
  for (const Case& c : cases) {
    const Block block = textBlock("Hello World");
    typefaceNamedBy(block, c.name);
    // Setting up the typeface is not what is measured, so the count starts again just before the
    // edit.
    notices.clear();
    const bool done = c.replace ? qor().replaceText(block, "Earth", c.from, c.to).hasValue()
                                : qor().removeText(block, c.from, c.to).hasValue();
    ASSERT_TRUE(done) << c.name;
    EXPECT_EQ(editor::findDocumentTypeface(assets, c.name).has_value(), c.kept) << c.name;
    // Dropping the typeface is announced exactly once, and an edit that keeps it stays silent.
    EXPECT_EQ(notices.size(), c.kept ? 0u : 1u) << c.name;
  }
}

TEST_F(TextRangesTest, ColoursOfRanges) {
  const Block block = textBlock("abcdef");
  ASSERT_TRUE(qor().setTextColor(block, red, 0, 3).hasValue());
  ASSERT_TRUE(qor().setTextColor(block, blue, 3, 6).hasValue());
  // The range 1 to 5 covers "bcde" and crosses the border between the runs at 3, so both colours
  // appear in text order.
  EXPECT_EQ(colors(block, 1, 5), (std::vector{red, blue}));
  // An empty range still answers with a colour; index 4 lies inside the blue run 3 to 6.
  EXPECT_EQ(colors(block, 4, 4), (std::vector{blue}));
  EXPECT_EQ(colors(block, 0, 2), (std::vector{red}));

  // Text no run colours shows the block colour, in its place.
  const Block mixed = textBlock("abcdef");
  // The runs set below start at 2, which leaves "ab" to the block's green and puts green at the
  // front of the list.
  reg().emplaceOrReplace<types::FillColor>(toEntity(mixed), types::FillColor{green, true});
  ASSERT_TRUE(qor().setTextColor(mixed, red, 2, 3).hasValue());
  ASSERT_TRUE(qor().setTextColor(mixed, blue, 3, 6).hasValue());
  EXPECT_EQ(colors(mixed, 0, 6), (std::vector{green, red, blue}));
  EXPECT_EQ(colors(mixed, -1, -1), (std::vector{green, red, blue}));
  EXPECT_EQ(colors(mixed, 3, 6), (std::vector{blue}));
  // A colour is listed once, whether from a run or the block; a block colour
  // a run already listed stays where the run put it.
  ASSERT_TRUE(qor().setTextColor(mixed, green, 4, 5).hasValue());
  // The letters now show green for "ab" from the block, then red, blue, green, and blue again. The
  // run colours decide the order, so green comes third although the text starts with it, and the
  // second blue adds nothing.
  EXPECT_EQ(colors(mixed, 0, 6), (std::vector{red, blue, green}));

  // With no runs and no colour set by the test, the block answers opaque black rather than an
  // empty list.
  EXPECT_EQ(colors(textBlock("plain"), -1, -1), (std::vector{black}));
  // An empty range changes nothing.
  const Block untouched = textBlock("abc");
  // The call succeeds on an empty range but must not leave a run of zero length behind.
  ASSERT_TRUE(qor().setTextColor(untouched, red, 1, 1).hasValue());
  EXPECT_TRUE(textOf(untouched).textRuns.empty());
}

// The engine command that lists the colours a text element uses answers
// with the colours of its runs, in run order.
TEST_F(TextRangesTest, TheTextColoursCommandListsTheRunColours) {
  const Block block = textBlock("Hello World");
  ASSERT_TRUE(qor().setTextColor(block, red, 0, 5).hasValue());
  ASSERT_TRUE(qor().setTextColor(block, blue, 5, 11).hasValue());
  int calls = 0;
  std::vector<types::Color> listed;
  // The value returned here only tells that the command was taken; its outcome arrives in the
  // callback. The callback writes to locals by reference, so update() has to run before they are
  // read.
  const auto queued = qor::execute(services(), "dravik/text/getAllColorsUsedInTextElement",
                                   {reflection::MetaAny(toEntity(block))}, [&](const Result<reflection::MetaAny>& r) {
                                     ++calls;
                                     // A failed ASSERT in a lambda leaves only the lambda. The
                                     // call is counted before it, so calls stays right even when
                                     // the command answers with an error.
                                     ASSERT_TRUE(r.hasValue()) << r.error().getMessage();
                                     listed = r.value().cast<const std::vector<types::Color>&>();
                                   });
  ASSERT_TRUE(queued.hasValue());
  qor().update();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(listed, (std::vector{red, blue}));
}

TEST_F(TextRangesTest, CasesOfRanges) {
  using enum text::TextCase;
  const Block block = textBlock("abcdef");
  EXPECT_EQ(qor().getTextCases(block, -1, -1).value(), (std::vector{Normal}));
  ASSERT_TRUE(qor().setTextCase(block, Uppercase, 2, 4).hasValue());
  ASSERT_TRUE(qor().setTextCase(block, Titlecase, 4, 5).hasValue());
  struct Case {
    std::int32_t from, to;
    std::vector<text::TextCase> cases;
  };
  // The two calls above leave "ab" Normal, "cd" Uppercase, "e" Titlecase and "f" Normal. The whole
  // text lists Normal once, at its first place, while {4, 6} starts at "e" and so lists Titlecase
  // before Normal. The empty range {3, 3} sits inside "cd" and answers Uppercase.
  const std::vector<Case> cases = {
      {-1, -1, {Normal, Uppercase, Titlecase}},
      {2, 4, {Uppercase}},
      {3, 5, {Uppercase, Titlecase}},
      {4, 6, {Titlecase, Normal}},
      {3, 3, {Uppercase}},
      {0, 0, {Normal}},
  };
  for (const Case& c : cases) EXPECT_EQ(qor().getTextCases(block, c.from, c.to).value(), c.cases) << c.from << ", " << c.to;
  // Setting the case of the whole text again joins the runs into one.
  ASSERT_TRUE(qor().setTextCase(block, Lowercase, -1, -1).hasValue());
  EXPECT_EQ(textOf(block).textRuns.size(), 1u);
  EXPECT_EQ(qor().getTextCases(block, 1, 2).value(), (std::vector{Lowercase}));
  // Cases are kept in the runs, so the text still reads as it was entered.
  EXPECT_EQ(textOf(block).text, "abcdef");
}

TEST_F(TextRangesTest, KerningsOfRanges) {
  const Block block = textBlock("abcdef");
  EXPECT_EQ(qor().getTextKernings(block, -1, -1).value(), (std::vector{0.0f}));
  ASSERT_TRUE(qor().setTextKerning(block, -0.5f, 1, 3).hasValue());
  // Only "bc" has the new kerning. The 0 of "a" and that of "def" count as one entry, listed
  // first.
  EXPECT_EQ(qor().getTextKernings(block, -1, -1).value(), (std::vector{0.0f, -0.5f}));
  EXPECT_EQ(qor().getTextKernings(block, 2, 3).value(), (std::vector{-0.5f}));
  // The value is checked first, before the block and the range.
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(errorIdOf(qor().setTextKerning(kNeverIssued, bad, 99, 99)), "BLOCK.TEXT_INVALID_KERNING");
  }
  // The value 1 is a valid kerning, so the check goes on to the range, where 7 lies behind the end
  // of six letters. The refused call must leave the kernings as they were, which the next line
  // confirms.
  EXPECT_EQ(errorIdOf(qor().setTextKerning(block, 1.0f, 7, -1)), "BLOCK.TEXT_RANGE_FROM_OUT_OF_RANGE");
  EXPECT_EQ(qor().getTextKernings(block, 0, 6).value(), (std::vector{0.0f, -0.5f}));
}

TEST_F(TextRangesTest, EditedTextKeepsTheStyleOfItsRange) {
  const Block block = textBlock("Hello World");
  ASSERT_TRUE(qor().setTextColor(block, red, 0, 5).hasValue());
  ASSERT_TRUE(qor().setTextColor(block, blue, 6, 11).hasValue());
  // Replacing "World" keeps its blue; text typed behind "Hello" takes red.
  ASSERT_TRUE(qor().replaceText(block, "Earth!", 6, 11).hasValue());
  ASSERT_TRUE(qor().replaceText(block, "o", 5, -1).hasValue());
  EXPECT_EQ(textOf(block).text, "Helloo Earth!");
  EXPECT_EQ(colors(block, 0, 6), (std::vector{red}));
  EXPECT_EQ(colors(block, 7, 13), (std::vector{blue}));
  EXPECT_EQ(textOf(block).textRuns.back().runEnd, 13);

  // Removing everything hands the first run's colour to the block.
  reg().emplaceOrReplace<types::FillColor>(toEntity(block), types::FillColor{green, true});
  ASSERT_TRUE(qor().removeText(block, -1, -1).hasValue());
  EXPECT_TRUE(textOf(block).textRuns.empty());
  EXPECT_EQ(reg().get<types::FillColor>(toEntity(block)).value, red);
}

}  // namespace
}  // namespace qor::testing::appearance
