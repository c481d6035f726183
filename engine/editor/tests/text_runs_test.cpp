// Run edits over ranges of a text block: what each range carries afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "engine/editor/text/text_range_edits.h"
#include "engine/editor/text/text_runs.h"

namespace qor::editor {
namespace {

const types::Color red = types::makeSRGBColor(1, 0, 0, 1);
const types::Color blue = types::makeSRGBColor(0, 0, 1, 1);

// "start-end:c" per run, c being r, b or - (no colour of its own).
std::string describe(const Text& text) {
  // Two neighbours with the same letter are possible, as in "0-2:r 2-4:r": they have not been
  // merged, or they differ in something other than colour.
  std::string out;
  for (const TextRunProps& run : text.textRuns) {
    if (!out.empty()) out += ' ';
    char c = '-';
    if (run.color == red) c = 'r';
    else if (run.color == blue) c = 'b';
    else if (run.color) c = '?';
    out += std::to_string(run.runStart) + "-" + std::to_string(run.runEnd) + ":" + c;
  }
  return out;
}

// Everything but the colour and the range stays at its default, which the range edit treats as not
// set.
TextRunProps colorPatch(std::int32_t from, std::int32_t to, const types::Color& color) {
  TextRunProps patch;
  patch.color = color;
  patch.runStart = from;
  patch.runEnd = to;
  return patch;
}

// The block starts without runs. The first edit that reaches a range creates them.
Text block(std::string s) {
  Text text;
  text.text = std::move(s);
  text.typeface = "Sans";
  return text;
}

struct PatchStep {
  std::int32_t from, to;
  char color;  // 'r' or 'b'
};

// The last patch over a byte wins, and bytes no patch reached form runs without colour, so the
// runs cover the whole text. In the last row the first two patches leave 0-5 red, 5-6 plain and
// 6-11 blue. The blue patch over 4-7 then cuts at 4 and 7, and its pieces join with 7-11 to 4-11.
TEST(TextRuns, ColourPatchesOverRangesLeaveEachRangeItsColour) {
  struct Case {
    std::vector<PatchStep> steps;
    std::string runs;
  };
  const std::vector<Case> cases = {
      {{{0, 11, 'r'}}, "0-11:r"},
      {{{0, 5, 'r'}}, "0-5:r 5-11:-"},
      {{{3, 8, 'r'}}, "0-3:- 3-8:r 8-11:-"},
      {{{0, 5, 'r'}, {3, 8, 'b'}}, "0-3:r 3-8:b 8-11:-"},
      // Equal neighbours are joined again.
      {{{0, 5, 'r'}, {5, 11, 'r'}}, "0-11:r"},
      {{{0, 4, 'r'}, {8, 11, 'r'}, {4, 8, 'r'}}, "0-11:r"},
      {{{2, 9, 'b'}, {0, 11, 'r'}}, "0-11:r"},
      {{{0, 5, 'r'}, {6, 11, 'b'}, {4, 7, 'b'}}, "0-4:r 4-11:b"},
  };
  for (const Case& c : cases) {
    Text text = block("Hello World");
    for (const PatchStep& step : c.steps)
      applyTextRunPropsToRange(text, colorPatch(step.from, step.to, step.color == 'r' ? red : blue));
    EXPECT_EQ(describe(text), c.runs) << c.steps.size() << " steps ending " << c.steps.back().from;
  }
}

TEST(TextRuns, PatchTakesOnlyWhatItSets) {
  Text text = block("abcdef");
  // The default run spans the whole text and carries the block's typeface but no font, which the
  // checks on the first run below rely on.
  TextRunProps styled = makeDefaultTextRun(text);
  styled.textCase = text::TextCase::Uppercase;
  styled.textDecorationLine = 1;
  styled.textDecorationThickness = 3;
  styled.kerning = 0.5f;
  styled.externalReference = "ref";
  styled.fontSize = 20;
  text.textRuns = {styled};

  // A Normal case, a decoration without lines, kerning and a reference are
  // not taken; the font brings its typeface along.
  TextRunProps patch;
  patch.runStart = 2;
  patch.runEnd = 4;
  patch.font = "file:///serif-bold.ttf";
  patch.typeface = "Serif";
  patch.kerning = 2;
  patch.externalReference = "other";
  applyTextRunPropsToRange(text, patch);
  // The patch over 2-4 cuts the single run into 0-2, 2-4 and 4-6.
  ASSERT_EQ(text.textRuns.size(), 3u);
  const TextRunProps& mid = text.textRuns[1];
  EXPECT_EQ(mid.font, "file:///serif-bold.ttf");
  EXPECT_EQ(mid.typeface, "Serif");
  // Normal is the default case and reads as not set, so a patch cannot turn Uppercase back to
  // Normal. Such a reset has to go through a direct edit of the runs.
  EXPECT_EQ(mid.textCase, text::TextCase::Uppercase);
  EXPECT_EQ(mid.textDecorationLine, 1);
  EXPECT_EQ(mid.textDecorationThickness, 3);
  EXPECT_EQ(mid.kerning, 0.5f);
  EXPECT_EQ(mid.externalReference, "ref");
  EXPECT_EQ(mid.fontSize, 20);
  // The pieces outside the range come from the same run and must not pick up the patch's font or
  // typeface.
  EXPECT_EQ(text.textRuns[0].font, std::nullopt);
  EXPECT_EQ(text.textRuns[0].typeface, "Sans");

  // A decoration with lines replaces the whole decoration, also clearing an
  // underline colour.
  text.textRuns[2].textDecorationUnderlineColor = red;
  // This patch covers exactly the third run, so no new cut is made.
  TextRunProps line;
  line.runStart = 4;
  line.runEnd = 6;
  line.textDecorationLine = 2;
  line.textCase = text::TextCase::Lowercase;
  applyTextRunPropsToRange(text, line);
  const TextRunProps& last = text.textRuns.back();
  EXPECT_EQ(last.textDecorationLine, 2);
  // The patch sets no thickness. Its default of 1 still replaces the 3, because line, thickness
  // and underline colour are taken over as a unit.
  EXPECT_EQ(last.textDecorationThickness, 1.0f);
  EXPECT_EQ(last.textDecorationUnderlineColor, std::nullopt);
  EXPECT_EQ(last.textCase, text::TextCase::Lowercase);
}

// An offset on an existing boundary, at either end or outside the text changes nothing. Offset 2
// yields two red runs side by side: the split does not merge, so a caller can change one half
// before joining equal runs again.
TEST(TextRuns, SplitMakesBoundariesOnlyInsideRuns) {
  struct Case {
    std::int32_t offset;
    std::string runs;
  };
  const std::vector<Case> cases = {
      {0, "0-4:r 4-10:b"}, {4, "0-4:r 4-10:b"}, {2, "0-2:r 2-4:r 4-10:b"},
      {9, "0-4:r 4-9:b 9-10:b"}, {10, "0-4:r 4-10:b"}, {-1, "0-4:r 4-10:b"}, {42, "0-4:r 4-10:b"},
  };
  for (const Case& c : cases) {
    Text text = block("0123456789");
    applyTextRunPropsToRange(text, colorPatch(0, 4, red));
    applyTextRunPropsToRange(text, colorPatch(4, 10, blue));
    splitTextRunAt(text, c.offset);
    EXPECT_EQ(describe(text), c.runs) << "offset " << c.offset;
  }
}

TEST(TextRuns, MergeJoinsOnlyEqualRuns) {
  Text text = block("abcd");
  TextRunProps a = makeDefaultTextRun(text);
  a.runEnd = 2;
  // The copy differs from the first run in its range alone, and the two meet at 2, so the change
  // made in each row decides whether they join.
  TextRunProps b = a;
  b.runStart = 2;
  b.runEnd = 4;
  struct Case {
    const char* what;
    void (*change)(TextRunProps&);
    std::size_t runs;
  };
  const std::vector<Case> cases = {
      {"equal", [](TextRunProps&) {}, 1},
      {"kerning", [](TextRunProps& r) { r.kerning = 1; }, 2},
      {"size", [](TextRunProps& r) { r.fontSize = 12; }, 2},
      {"underline colour", [](TextRunProps& r) { r.textDecorationUnderlineColor = red; }, 2},
      {"reference", [](TextRunProps& r) { r.externalReference = "x"; }, 2},
      {"skip ink", [](TextRunProps& r) { r.textDecorationSkipInk = false; }, 2},
  };
  for (const Case& c : cases) {
    // Each row changes a copy, which keeps b equal to a for the NaN check after the loop.
    TextRunProps right = b;
    c.change(right);
    text.textRuns = {a, right};
    mergeEqualTextRuns(text);
    EXPECT_EQ(text.textRuns.size(), c.runs) << c.what;
  }
  // A NaN never equals itself, so it blocks a merge.
  a.kerning = b.kerning = std::numeric_limits<float>::quiet_NaN();
  text.textRuns = {a, b};
  mergeEqualTextRuns(text);
  // The two values are bit for bit the same and still do not compare equal, so runs with such a
  // kerning stay cut once they are split.
  EXPECT_EQ(text.textRuns.size(), 2u);
}

TEST(TextRuns, VisitingARange) {
  // The visitor first gives a block without runs its default run, then cuts at both ends of the
  // range, calls back for each run inside and joins equal neighbours. It returns false for an
  // empty range, before any of this.
  Text text = block("abcdef");
  int visits = 0;
  auto bold = [&](TextRunProps& run) {
    ++visits;
    run.font = "file:///bold.ttf";
  };
  // An empty range changes nothing, not even the default run.
  EXPECT_FALSE(forEachTextRunInRange(text, 3, 3, bold));
  EXPECT_TRUE(text.textRuns.empty());

  // A reversed range visits nothing but the block gets its default run.
  EXPECT_TRUE(forEachTextRunInRange(text, 4, 2, bold));
  // Here true does not mean that a run was visited, only that the range was not empty.
  EXPECT_EQ(visits, 0);
  EXPECT_EQ(describe(text), "0-6:-");

  EXPECT_TRUE(forEachTextRunInRange(text, 1, 3, bold));
  EXPECT_EQ(visits, 1);
  EXPECT_EQ(describe(text), "0-1:- 1-3:- 3-6:-");
  EXPECT_EQ(text.textRuns[1].font, "file:///bold.ttf");
  // Three runs remain, so a font set on one of them stays with that run and the block's font is
  // left alone.
  EXPECT_TRUE(text.fontFileUri.empty());

  // One run left with a font of its own: that font becomes the block's.
  EXPECT_TRUE(forEachTextRunInRange(text, 0, 6, bold));
  // The callback gives all three runs the same font. They become equal, join into one and so
  // trigger the handover to the block.
  EXPECT_EQ(describe(text), "0-6:-");
  EXPECT_EQ(text.fontFileUri, "file:///bold.ttf");
  EXPECT_EQ(text.typeface, "Sans");
}

TEST(TextRuns, RunHoldingAByte) {
  Text text = block("abcdef");
  EXPECT_EQ(findTextRunAt(text, 0), -1);
  // Leaves the runs 0-2, 2-4 and 4-6. A run holds its start but not its end, so byte 4 belongs to
  // run 2. Offset 6 is the text's length and belongs to no run.
  applyTextRunPropsToRange(text, colorPatch(2, 4, red));
  const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {{0, 0}, {1, 0}, {2, 1}, {3, 1},
                                                                    {4, 2}, {5, 2}, {6, -1}, {-1, -1}};
  for (auto [offset, run] : cases) EXPECT_EQ(findTextRunAt(text, offset), run) << offset;
}

TEST(TextRuns, GraphemeIndicesAreCheckedAgainstTheTable) {
  const std::vector<std::int32_t> table = {0, 1, 4, 5};  // "a€b"
  EXPECT_TRUE(isGraphemeIndex(table, 0));
  // The table's last entry is the end of the text, so index 3 is valid even though there are three
  // graphemes, 0 to 2.
  EXPECT_TRUE(isGraphemeIndex(table, 3));
  // 4 does appear in the table, as a byte offset. The check is on the position in the table, not
  // on the values stored there.
  EXPECT_FALSE(isGraphemeIndex(table, 4));
  EXPECT_FALSE(isGraphemeIndex(table, -1));
  EXPECT_FALSE(isGraphemeIndex({}, 0));
}

// Runs of "0123456789": 0-4 red, 4-7 blue, 7-10 none.
Text threeRuns() {
  // The first patch leaves 4-10 as one plain run. The second cuts it at 7, which gives the third
  // run without a patch of its own.
  Text text = block("0123456789");
  applyTextRunPropsToRange(text, colorPatch(0, 4, red));
  applyTextRunPropsToRange(text, colorPatch(4, 7, blue));
  return text;
}

// Range edits, each joining only the runs it touches and their neighbours,
// against the plain way of styling a text: every byte has its own style and
// the runs are the longest spans of equal ones. Seeded random ranges and
// values; seeds that once failed are kept first.
TEST(TextRuns, RangeEditsMatchAStyleKeptPerByte) {
  // Holds just the run fields that the edits below change. A further kind of edit needs its field
  // here and in the comparison at the end, or a difference in it would go unseen.
  struct Style {
    std::optional<types::Color> color;
    std::optional<float> fontSize;
    text::TextCase textCase = text::TextCase::Normal;
    bool operator==(const Style&) const = default;
  };
  const std::vector<std::optional<types::Color>> colours = {std::nullopt, red, blue};
  const std::vector<std::optional<float>> sizes = {std::nullopt, 12.0f, 30.0f};
  const std::vector<std::uint32_t> seeds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (const std::uint32_t seed : seeds) {
    // The generator's numbers are fixed by the standard, but the distribution's are not, so a seed
    // that fails with one standard library may pass with another.
    std::mt19937 random(seed);
    auto below = [&](std::int32_t n) { return std::uniform_int_distribution<std::int32_t>(0, n - 1)(random); };
    // Between 1 and 40 bytes, never empty.
    const std::int32_t length = 1 + below(40);
    Text text = block(std::string(static_cast<std::size_t>(length), 'x'));
    std::vector<Style> perByte(static_cast<std::size_t>(length));
    for (int step = 0; step < 60; ++step) {
      // Both ends may equal the length, so empty ranges occur too. The short form below is capped
      // at the length and is also empty when from is already there.
      std::int32_t from = below(length + 1), to = below(length + 1);
      if (from > to) std::swap(from, to);
      // Mostly short ranges, as a host that styles a character at a time.
      if (below(3) > 0) to = std::min(length, from + 1 + below(2));
      const int kind = below(3);
      const auto colour = colours[static_cast<std::size_t>(below(3))];
      const auto size = sizes[static_cast<std::size_t>(below(3))];
      const auto textCase = below(2) == 0 ? text::TextCase::Normal : text::TextCase::Uppercase;
      // A patch without a colour sets nothing.
      if (kind == 0 && !colour) continue;
      // Colour goes through a patch. Size and case are assigned directly, because a missing size
      // or a Normal case in a patch would count as not set and leave the old value.
      if (kind == 0) {
        applyTextRunPropsToRange(text, colorPatch(from, to, *colour));
      } else if (kind == 1) {
        forEachTextRunInRange(text, from, to, [&](TextRunProps& run) { run.fontSize = size; });
      } else {
        forEachTextRunInRange(text, from, to, [&](TextRunProps& run) { run.textCase = textCase; });
      }
      // The same edit on the plain model, with the end excluded. An empty range touches no byte.
      for (std::int32_t b = from; b < to; ++b) {
        Style& style = perByte[static_cast<std::size_t>(b)];
        if (kind == 0) style.color = colour;
        else if (kind == 1) style.fontSize = size;
        else style.textCase = textCase;
      }
    }
    // When no step reached a byte, the block may have no runs at all, and there is nothing to
    // compare.
    if (text.textRuns.empty()) continue;
    std::vector<std::pair<std::int32_t, Style>> expected;
    // A new span starts where a byte's style differs from the span before it. Only the start is
    // stored; the end is the next span's start, or the text's length for the last.
    for (std::int32_t b = 0; b < length; ++b) {
      if (expected.empty() || !(expected.back().second == perByte[static_cast<std::size_t>(b)]))
        expected.emplace_back(b, perByte[static_cast<std::size_t>(b)]);
    }
    // Equal counts show that the joining is complete: two equal neighbours left apart would make
    // one run too many.
    ASSERT_EQ(text.textRuns.size(), expected.size()) << "seed " << seed;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const TextRunProps& run = text.textRuns[i];
      const std::int32_t end = i + 1 < expected.size() ? expected[i + 1].first : length;
      EXPECT_EQ(run.runStart, expected[i].first) << "seed " << seed << " run " << i;
      EXPECT_EQ(run.runEnd, end) << "seed " << seed << " run " << i;
      EXPECT_TRUE((Style{run.color, run.fontSize, run.textCase}) == expected[i].second) << "seed " << seed << " run " << i;
      EXPECT_EQ(findTextRunAt(text, run.runStart), static_cast<std::int32_t>(i)) << "seed " << seed;
      // The run's end already belongs to the next run, so the last byte it holds is end - 1.
      EXPECT_EQ(findTextRunAt(text, end - 1), static_cast<std::int32_t>(i)) << "seed " << seed;
    }
    EXPECT_EQ(findTextRunAt(text, length), -1) << "seed " << seed;
  }
}

// Inserted bytes join the run to the left of the offset, or the first run at 0, and later runs
// shift. Erasing 3 bytes at 3 takes one from red and two from blue: 0-3, 3-4, and the plain run
// moves to 4-7. A run that loses all its bytes disappears.
TEST(TextRangeEdits, RunsFollowInsertsAndErases) {
  struct Case {
    const char* what;
    // A positive count inserts that many bytes, and a negative one erases them.
    std::int32_t offset, count;
    std::string runs;
  };
  const std::vector<Case> cases = {
      {"insert at 0 lengthens the first run", 0, 2, "0-6:r 6-9:b 9-12:-"},
      {"insert at a boundary lengthens the left run", 4, 2, "0-6:r 6-9:b 9-12:-"},
      {"insert inside a run", 5, 3, "0-4:r 4-10:b 10-13:-"},
      {"insert at the end", 10, 1, "0-4:r 4-7:b 7-11:-"},
      {"erase inside a run", 1, -2, "0-2:r 2-5:b 5-8:-"},
      {"erase across two runs", 3, -3, "0-3:r 3-4:b 4-7:-"},
      {"erase a whole run", 4, -3, "0-4:r 4-7:-"},
      {"erase across three runs", 2, -7, "0-2:r 2-3:-"},
  };
  for (const Case& c : cases) {
    Text text = threeRuns();
    if (c.count > 0) insertTextBytes(text, c.offset, std::string(static_cast<std::size_t>(c.count), 'x'));
    else eraseTextBytes(text, c.offset, -c.count);
    EXPECT_EQ(describe(text), c.runs) << c.what;
    ASSERT_FALSE(text.textRuns.empty());
    // The last run must end at the text's new byte size, or bytes at the end would have no run.
    EXPECT_EQ(text.textRuns.back().runEnd, static_cast<std::int32_t>(text.text.size())) << c.what;
  }
}

TEST(TextRangeEdits, ErasingEverythingHandsTheFirstRunToTheBlock) {
  Text text = threeRuns();
  text.textRuns[0].font = "file:///first.ttf";
  text.textRuns[0].fontSize = 31;
  // The first run's font and size are written into the block, while its colour is handed back as
  // the return value for the caller to use.
  const auto color = eraseTextBytes(text, 0, 10);
  EXPECT_TRUE(text.text.empty());
  EXPECT_TRUE(text.textRuns.empty());
  EXPECT_EQ(color, red);
  EXPECT_EQ(text.fontFileUri, "file:///first.ttf");
  EXPECT_EQ(text.fontSize, 31);

  // The erase is clipped to the text.
  Text clipped = threeRuns();
  // Only the two bytes 8 and 9 exist past the offset, so the last run shrinks from 7-10 to 7-8.
  eraseTextBytes(clipped, 8, 100);
  EXPECT_EQ(clipped.text, "01234567");
  EXPECT_EQ(describe(clipped), "0-4:r 4-7:b 7-8:-");
}

TEST(TextRangeEdits, ParagraphOverridesFollowMergedParagraphs) {
  using designblocks::TextParagraphProps;
  using types::HorizontalTextAlignment;
  // Paragraphs of "ab\ncd\nef\ngh": 0 at 0, 1 at 3, 2 at 6, 3 at 9.
  auto entry = [](std::int32_t index, text::ListStyle list, std::optional<float> lineHeight = std::nullopt) {
    TextParagraphProps p;
    p.paragraphIndex = index;
    p.listStyle = list;
    // The indent level records the original index plus one. It stays with the entry when the index
    // changes, so a level of 4 identifies what was paragraph 3.
    p.indentLevel = index + 1;
    p.lineHeight = lineHeight;
    return p;
  };
  struct Case {
    const char* what;
    // Both are in bytes, and a line break counts as one.
    std::int32_t offset, count;
    // paragraph index, list style, indent level of each entry after
    std::vector<std::tuple<std::int32_t, text::ListStyle, std::int32_t>> after;
  };
  using enum text::ListStyle;
  // Erasing 6 bytes at 3 removes "cd" and "ef" with their breaks, so the entry for paragraph 1
  // goes and the one for 3 becomes 1. Erasing just the break at 2 joins 0 and 1: the entry for 3
  // becomes 2, and the joined paragraph's entry moves to the end of the list.
  const std::vector<Case> cases = {
      {"no line break erased", 0, 2, {{0, Ordered, 1}, {1, None, 2}, {3, Unordered, 4}}},
      {"backspace joins paragraphs 0 and 1", 2, 1, {{2, Unordered, 4}, {0, Ordered, 1}}},
      {"from the start of 1 through the start of 2", 3, 3, {{0, Ordered, 1}, {2, Unordered, 4}}},
      {"from the start of 1 through the start of 3", 3, 6, {{0, Ordered, 1}, {1, Unordered, 4}}},
      {"from the middle of 1 into 3", 4, 6, {{0, Ordered, 1}}},
  };
  for (const Case& c : cases) {
    Text text = block("ab\ncd\nef\ngh");
    // Paragraph 2 has no entry on purpose: entries are looked up by their index, not by their
    // place in the list.
    text.paragraphOverrides = {entry(0, Ordered, 2.0f), entry(1, None, 3.0f), entry(3, Unordered)};
    eraseTextBytes(text, c.offset, c.count);
    std::vector<std::tuple<std::int32_t, text::ListStyle, std::int32_t>> got;
    for (const TextParagraphProps& p : text.paragraphOverrides) {
      got.emplace_back(p.paragraphIndex, p.listStyle, p.indentLevel);
      // A count of 1 occurs only in the row that joins paragraphs 0 and 1. Their line heights, 2
      // and 3, differ, and the joined paragraph keeps neither.
      if (p.paragraphIndex == 0 && c.count == 1) {
        EXPECT_EQ(p.lineHeight, std::nullopt) << c.what;
      }
    }
    // The order of the entries is compared as well, so a change in how entries are moved shows up
    // here.
    EXPECT_EQ(got, c.after) << c.what;
  }
}

}  // namespace
}  // namespace qor::editor
