#include <gtest/gtest.h>
#include <hb.h>

#include <fstream>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "engine/text/bidi_runs.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/text/text_shaping.h"

namespace qor::text {
namespace {

using testing::kDejaVu;
using testing::lineTexts;
using testing::oneRun;
using testing::TextEngine;

constexpr float kUnbounded = 1000000.0f;

float widthOf(TextEngine& engine, const std::string& text) {
  return engine.layout(oneRun(text, kDejaVu, 20), {kUnbounded, kUnbounded}, true).width;
}

TEST(TextLayout, WrapsAtWordsForKnownWidths) {
  TextEngine engine;
  const std::string text = "aaa aaa aaa";
  const float twoWords = widthOf(engine, "aaa aaa");
  const float oneWord = widthOf(engine, "aaa");
  struct Case {
    float width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {kUnbounded, {"aaa aaa aaa"}},
      {twoWords, {"aaa aaa ", "aaa"}},  // exactly as wide as the words still fits
      {twoWords - 0.5f, {"aaa ", "aaa ", "aaa"}},
      {oneWord, {"aaa ", "aaa ", "aaa"}},
      {1.0f, {"aaa ", "aaa ", "aaa"}},  // a word wider than the frame stays whole without word breaking
  };
  for (const Case& c : cases) {
    TextShapingRequest request = oneRun(text, kDejaVu, 20);
    request.runs[0].style.finalPass = false;
    const ShapedTextBlock block = engine.layout(request, {c.width, kUnbounded});
    EXPECT_EQ(lineTexts(block), c.lines) << c.width;
    // Trailing spaces do not count in a line's width.
    if (c.lines.size() == 3) {
      EXPECT_NEAR(block.lines[0].bounds.width, oneWord, 0.01f) << c.width;
    }
  }
  // An unbounded width never wraps.
  EXPECT_EQ(engine.layout(oneRun(text, kDejaVu, 20), {1.0f, kUnbounded}, true).lines.size(), 1u);
}

TEST(TextLayout, MandatoryBreaksAndTheEndOfTheText) {
  TextEngine engine;
  // A text ending with a line feed ends with a line of no width covering
  // the end of the text, with the metrics of the run there.
  const ShapedTextBlock trailing = engine.layout(oneRun("ab\n", kDejaVu, 20), {500, kUnbounded});
  ASSERT_EQ(trailing.lines.size(), 2u);
  EXPECT_TRUE(trailing.lines[0].endsWithNewline);
  EXPECT_EQ(trailing.lines[1].textStart, 3);
  EXPECT_EQ(trailing.lines[1].bounds.width, 0.0f);
  EXPECT_GT(trailing.lines[1].ascender - trailing.lines[1].descender, 20.0f);
  const float lineHeight = trailing.lines[0].ascender - trailing.lines[0].descender;
  EXPECT_NEAR(trailing.height, 2 * lineHeight, 0.01f);

  // No extra line for a text without a final line feed.
  EXPECT_EQ(engine.layout(oneRun("ab", kDejaVu, 20), {500, kUnbounded}).lines.size(), 1u);
  EXPECT_EQ(engine.layout(oneRun("", kDejaVu, 20), {500, kUnbounded}).lines.size(), 1u);

  // A carriage return breaks the line but not the paragraph: no paragraph
  // spacing after it.
  TextShapingRequest request = oneRun("a\rb\nc", kDejaVu, 20);
  request.runs[0].style.paragraphSpacing = 0.5f;
  const ShapedTextBlock paragraphs = engine.layout(request, {500, kUnbounded});
  ASSERT_EQ(lineTexts(paragraphs), (std::vector<std::string>{"a\r", "b\n", "c"}));
  EXPECT_EQ(paragraphs.lines[0].paragraphSpacing, 0.0f);
  EXPECT_NEAR(paragraphs.lines[1].paragraphSpacing, 0.5f * lineHeight, 0.01f);
}

TEST(TextLayout, LongWordsBreakAtGraphemeClustersInTheFinalLayout) {
  TextEngine engine;
  // Four clusters, the third a base letter with a combining accent.
  const std::string word = "abe\xCC\x81" "d";
  const float three = widthOf(engine, "abe\xCC\x81");
  TextShapingRequest request = oneRun(word, kDejaVu, 20);
  EXPECT_EQ(lineTexts(engine.layout(request, {three + 0.01f, kUnbounded})),
            (std::vector<std::string>{"abe\xCC\x81", "d"}));
  // A first cluster wider than the frame still goes alone on its line.
  EXPECT_EQ(lineTexts(engine.layout(request, {1.0f, kUnbounded})),
            (std::vector<std::string>{"a", "b", "e\xCC\x81", "d"}));
  // Trial layouts (not final) keep the word whole.
  request.runs[0].style.finalPass = false;
  EXPECT_EQ(lineTexts(engine.layout(request, {1.0f, kUnbounded})), std::vector<std::string>{word});
}

TEST(TextLayout, NarrowFramesKeepClustersWholeAndTrailingSpacesOnTheirLine) {
  TextEngine engine;
  struct Case {
    const char* text;
    bool wordBreaking;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // The spaces after a word wider than the frame stay on its line.
      {"W  x", true, {"W  ", "x"}},
      // A letter and its skin tone modifier are one cluster: no line parts
      // them, though the line rules alone allow a break between them.
      {"a\xF0\x9F\x8F\xBF x", false, {"a\xF0\x9F\x8F\xBF ", "x"}},
      // A combining mark after a tab stays with the tab, as after a letter.
      {"a\t\xCC\x88" "b", false, {"a\t\xCC\x88", "b"}},
  };
  for (const Case& c : cases) {
    TextShapingRequest request = oneRun(c.text, kDejaVu, 20);
    request.runs[0].style.finalPass = c.wordBreaking;
    EXPECT_EQ(lineTexts(engine.layout(request, {5.0f, kUnbounded})), c.lines) << c.text << " " << c.wordBreaking;
  }
  // Hanging spaces do not count in the width of their line.
  const ShapedTextBlock hanging = engine.layout(oneRun("W  x", kDejaVu, 20), {5.0f, kUnbounded});
  ASSERT_EQ(hanging.lines.size(), 2u);
  EXPECT_NEAR(hanging.lines[0].bounds.width, widthOf(engine, "W"), 0.01f);
  EXPECT_EQ(hanging.lines[0].trailingWhitespaceCount, 2);
}

TEST(TextLayout, FramesGrowAsTheWidthShrinks) {
  TextEngine engine;
  const std::string text = "The quick brown fox jumps over the lazy dog and keeps running far away";
  std::size_t previousLines = 0;
  float previousHeight = 0.0f;
  for (float width : {2000.0f, 400.0f, 200.0f, 100.0f}) {
    const ShapedTextBlock block = engine.layout(oneRun(text, kDejaVu, 20), {width, kUnbounded});
    EXPECT_GT(block.lines.size(), previousLines) << width;
    EXPECT_GT(block.height, previousHeight) << width;
    EXPECT_LE(block.width, width + 0.001f) << width;
    const float lineHeight = block.lines[0].ascender - block.lines[0].descender;
    EXPECT_NEAR(block.height, lineHeight * float(block.lines.size()), 0.01f) << width;
    previousLines = block.lines.size();
    previousHeight = block.height;
  }
}

TEST(TextLayout, OrderedListsAreNumberedPerLevel) {
  TextEngine engine;
  TextShapingRequest request = oneRun("one\ntwo\nsub\nthree\nplain\nfour", kDejaVu, 10);
  const std::vector<std::pair<ListStyle, int>> paragraphs = {
      {ListStyle::Ordered, 0}, {ListStyle::Ordered, 0}, {ListStyle::Unordered, 1},
      {ListStyle::Ordered, 0}, {ListStyle::None, 0},    {ListStyle::Ordered, 0}};
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    request.paragraphs.push_back({std::int32_t(i), paragraphs[i].first, paragraphs[i].second, {}, {}});
  }
  const ShapedTextBlock block = engine.layout(request, {500, kUnbounded});
  ASSERT_EQ(block.lines.size(), 6u);
  std::vector<int> numbers;
  for (const TextLine& line : block.lines) numbers.push_back(line.listNumber);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, -1, 3, -1, 1}));
  // List items are indented by level; plain paragraphs are not.
  EXPECT_NEAR(block.lines[0].indent, 10 * 0.75f + 1 * 10 * 0.75f, 0.001f);
  EXPECT_NEAR(block.lines[2].indent, 10 * 0.75f + 2 * 10 * 0.75f, 0.001f);
  EXPECT_EQ(block.lines[4].indent, 0.0f);
  EXPECT_NEAR(block.lines[0].bounds.x, block.lines[0].indent, 0.001f);
  EXPECT_TRUE(block.lines[3].startsParagraph);
}

// Two lines of the given heights in a block of one run.
ShapedTextBlock twoLines(float first, float second) {
  ShapedTextBlock block;
  block.runs.emplace_back();
  for (float height : {first, second}) {
    TextLine line;
    line.ascender = height * 0.8f;
    line.descender = -height * 0.2f;
    line.bounds.height = height;
    line.bounds.width = 30;
    block.lines.push_back(line);
  }
  return block;
}

TEST(TextLayout, AlignmentStacksAndPlacesLines) {
  ShapedTextBlock block = twoLines(10, 20);
  block.runs[0].lineHeight = 1.5f;
  block.runs[0].verticalAlignmentFactor = 0.5f;
  block.runs[0].horizontalAlignment = std::uint8_t(types::HorizontalTextAlignment::Center);
  block.lines[0].paragraphSpacing = 4;
  const ShapedTextBlock aligned = harfbuzz::alignLines(block, {100, 100});
  // Depths 10 and 10 + 4 + 30; the block centred in the frame.
  EXPECT_FLOAT_EQ(aligned.height, 44);
  EXPECT_FLOAT_EQ(aligned.offsetY, -72);
  EXPECT_FLOAT_EQ(aligned.lines[0].bounds.y, -38);
  EXPECT_FLOAT_EQ(aligned.lines[1].bounds.y, -72);
  EXPECT_FLOAT_EQ(aligned.lines[0].bounds.x, 35);
  EXPECT_FALSE(aligned.lines[0].isHidden);
  EXPECT_FALSE(aligned.lines[1].isHidden);

  // Clipping with a frame too short for the first line hides every line.
  block.runs[0].clipLinesOutsideOfFrame = true;
  const ShapedTextBlock clipped = harfbuzz::alignLines(block, {100, 5});
  EXPECT_TRUE(clipped.lines[0].isHidden);
  EXPECT_TRUE(clipped.lines[1].isHidden);
  EXPECT_FLOAT_EQ(clipped.height, 10);
  // A frame for the first line only shows it.
  const ShapedTextBlock firstOnly = harfbuzz::alignLines(block, {100, 20});
  EXPECT_FALSE(firstOnly.lines[0].isHidden);
  EXPECT_TRUE(firstOnly.lines[1].isHidden);

  // A block without runs is left as it is.
  ShapedTextBlock empty;
  empty.offsetY = 3;
  EXPECT_EQ(harfbuzz::alignLines(empty, {100, 100}).offsetY, 3);
}

// The largest resident size of the process since the last reset, in MB.
double peakMemoryMB(bool reset) {
  if (reset) std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}

TEST(TextLayout, ALongTextLaysOutInMemoryOfItsOwnSize) {
  // One run over a thousand lines, of words and of one long word. Cutting
  // each line's piece from a copy of the rest of the run took memory (and
  // time) of the text's length for every line: gigabytes here.
  TextEngine engine;
  std::string words;
  while (words.size() < 32000) words += "lorem ipsum dolor sit amet ";
  const std::string word(32000, 'w');
  for (const std::string& text : {words, word}) {
    const double before = peakMemoryMB(true);
    const ShapedTextBlock block = engine.layout(oneRun(text, kDejaVu, 16), {300, kUnbounded});
    const double grown = peakMemoryMB(false) - before;
    EXPECT_GT(block.lines.size(), 800u);
    EXPECT_LT(grown, 300.0) << text.substr(0, 20);
    std::size_t glyphs = 0;
    for (const ShapedRun& run : block.runs) glyphs += run.glyphs.size();
    EXPECT_EQ(glyphs, text.size());
  }
}

TEST(TextLayout, LinePiecesHoldTheGlyphsOfShapingThemOnTheirOwn) {
  // A run that breaks across lines is cut into one piece per line. Each
  // piece must hold exactly what shaping its bytes on their own gives:
  // kerning pairs, ligatures and Arabic joining that a cut parts, a script
  // that changes inside the run, and letter spacing.
  TextEngine engine;
  struct Case {
    std::string text;
    std::string font;
    float letterSpacing;
  } cases[] = {
      {"AVAVAV To Wa Ty office affluent fjord AWAY Yo Vo", testing::kInter, 0.0f},
      {"AVAVAV To Wa Ty office affluent fjord AWAY Yo Vo", testing::kInter, 0.05f},
      {"\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 \u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645", kDejaVu, 0.0f},
      {"abc \u0391\u0392\u0393 def \u0434\u0435\u0436 ghi \u05D0\u05D1 jkl", kDejaVu, 0.0f},
  };
  hb_feature_t features[] = {{HB_TAG('l', 'i', 'g', 'a'), 1, 0, HB_FEATURE_GLOBAL_END},
                             {HB_TAG('c', 'l', 'i', 'g'), 1, 0, HB_FEATURE_GLOBAL_END},
                             {HB_TAG('d', 'l', 'i', 'g'), 0, 0, HB_FEATURE_GLOBAL_END},
                             {HB_TAG('k', 'e', 'r', 'n'), 1, 0, HB_FEATURE_GLOBAL_END}};
  std::size_t cut = 0;
  for (const Case& c : cases) {
    TextShapingRequest request = oneRun(c.text, c.font, 20);
    request.runs[0].style.letterSpacing = c.letterSpacing;
    harfbuzz::ShapingContext context;
    context.text = c.text;
    context.features.features.assign(std::begin(features), std::end(features));
    if (c.letterSpacing != 0.0f) context.features.features[0].value = context.features.features[1].value = 0;
    for (float width = 30.0f; width < 400.0f; width += 7.0f) {
      const ShapedTextBlock block = engine.layout(request, {width, kUnbounded});
      for (const ShapedRun& piece : block.runs) {
        ShapedRun alone = piece;
        harfbuzz::shapeRun(context, alone, alone.direction);
        const std::string where = c.text.substr(0, 12) + " at " + std::to_string(width) + " [" +
                                  std::to_string(piece.start) + ", " + std::to_string(piece.end) + ")";
        ASSERT_EQ(piece.glyphs, alone.glyphs) << where;
        ASSERT_EQ(piece.clusters, alone.clusters) << where;
        ASSERT_EQ(piece.advances, alone.advances) << where;
        for (std::size_t g = 0; g < piece.positions.size(); ++g) {
          ASSERT_EQ(piece.positions[g].x, alone.positions[g].x) << where << " glyph " << g;
          ASSERT_EQ(piece.positions[g].y, alone.positions[g].y) << where << " glyph " << g;
        }
        ASSERT_EQ(piece.bounds.width, alone.bounds.width) << where;
      }
      cut += block.runs.size();
    }
  }
  EXPECT_GT(cut, 200u);
}

// The runs hold the same glyphs at the same places.
void expectSameRuns(const ShapedTextBlock& a, const ShapedTextBlock& b, const std::string& what) {
  ASSERT_EQ(a.lines.size(), b.lines.size()) << what;
  ASSERT_EQ(a.runs.size(), b.runs.size()) << what;
  for (std::size_t r = 0; r < a.runs.size(); ++r) {
    ASSERT_EQ(a.runs[r].glyphs, b.runs[r].glyphs) << what << " run " << r;
    ASSERT_EQ(a.runs[r].advances, b.runs[r].advances) << what << " run " << r;
    ASSERT_EQ(a.runs[r].positions.size(), b.runs[r].positions.size()) << what << " run " << r;
    for (std::size_t g = 0; g < a.runs[r].positions.size(); ++g) {
      ASSERT_EQ(a.runs[r].positions[g].x, b.runs[r].positions[g].x) << what << " run " << r << " glyph " << g;
    }
  }
}

TEST(TextLayout, ALongRunLaidOutAgainReusesItsGlyphsAtAnySize) {
  // Shaping does not depend on the font size: a long run laid out again at
  // another size or width takes the glyphs kept from before, and lays out
  // as a service that never saw it does. Other bytes are shaped anew.
  TextEngine engine;
  std::string text;
  while (text.size() < 9000) text += "Lorem ipsum AVAV office dolor sit amet, ";
  std::string other = text;
  other[5000] = 'W';
  engine.layout(oneRun(text, kDejaVu, 16), {300, kUnbounded});
  EXPECT_EQ(engine.text->keptRunGlyphCount(), 1u);
  struct Case {
    const std::string* text;
    float size;
    float width;
    std::size_t kept;
  } cases[] = {{&text, 24, 300, 1}, {&text, 16, 170, 1}, {&other, 24, 300, 2}};
  for (const Case& c : cases) {
    const ShapedTextBlock again = engine.layout(oneRun(*c.text, kDejaVu, c.size), {c.width, kUnbounded});
    EXPECT_EQ(engine.text->keptRunGlyphCount(), c.kept);
    TextEngine fresh;
    expectSameRuns(again, fresh.layout(oneRun(*c.text, kDejaVu, c.size), {c.width, kUnbounded}),
                   std::to_string(c.size) + " at " + std::to_string(c.width));
  }
}

TEST(TextLayout, MeasuringUpToALimitIsExactBelowItAndInfiniteAbove) {
  TextEngine engine;
  const std::string text = "hello world, this is a text";
  const ShapedTextBlock block = engine.layout(oneRun(text, kDejaVu, 20), {kUnbounded, kUnbounded}, true);
  harfbuzz::ShapingContext context;
  context.text = block.text;
  const std::int32_t n = std::int32_t(text.size());
  const float full = harfbuzz::measureRange(context, block.runs, {0, n}, false);
  const float half = harfbuzz::measureRange(context, block.runs, {0, n / 2}, false);
  ASSERT_GT(half, 0.0f);
  struct Case {
    std::pair<std::int32_t, std::int32_t> range;
    float limit;
    float expected;
  } cases[] = {
      {{0, n}, full, full},
      {{0, n}, full * 2, full},
      {{0, n / 2}, full / 2 + 30, half},
      {{0, n}, half, std::numeric_limits<float>::infinity()},
      {{0, n}, 0.0f, std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(harfbuzz::measureRange(context, block.runs, c.range, false, c.limit), c.expected) << c.limit;
  }
}

TEST(TextLayout, RightToLeftRangesMeasureTheirOwnGlyphs) {
  // A right-to-left run keeps its glyphs in visual order (clusters
  // descending); a range sums exactly the glyphs of its clusters.
  TextEngine engine;
  const std::string text = "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD";
  const ShapedTextBlock block = engine.layout(oneRun(text, kDejaVu, 20), {kUnbounded, kUnbounded}, true);
  harfbuzz::ShapingContext context;
  context.text = block.text;
  const ShapedRun* rtl = nullptr;
  for (const ShapedRun& run : block.runs) {
    if (run.direction == 2 && run.glyphs.size() > 4) rtl = &run;
  }
  ASSERT_NE(rtl, nullptr);
  for (std::int32_t from = rtl->start; from < rtl->end; from += 2) {
    for (std::int32_t to = from + 1; to <= rtl->end; to += 3) {
      float expected = 0.0f;
      for (std::size_t g = 0; g < rtl->glyphs.size(); ++g) {
        if (std::int32_t(rtl->clusters[g]) >= from && std::int32_t(rtl->clusters[g]) < to) expected += rtl->advances[g];
      }
      EXPECT_FLOAT_EQ(harfbuzz::measureRange(context, std::span(rtl, 1), {from, to}, true), expected) << from << " " << to;
    }
  }
}

TEST(TextLayout, AsciiTextIsOneLeftToRightRun) {
  // Also with digits, separators and controls; and the position after the
  // last byte belongs to it.
  for (const std::string& text : {std::string("abc"), std::string("12 34.5\n\r\tx"), std::string("\x1c\x1f ")}) {
    const auto n = std::int32_t(text.size());
    int direction = -1;
    const std::vector<harfbuzz::BidiRun> runs = harfbuzz::getBidiRuns(text, {0, n + 1}, &direction);
    ASSERT_EQ(runs.size(), 1u) << text;
    EXPECT_EQ(runs[0].start, 0);
    EXPECT_EQ(runs[0].end, n + 1);
    EXPECT_EQ(runs[0].direction, 0);
    EXPECT_EQ(direction, 0);
  }
  const std::vector<harfbuzz::BidiRun> mixed = harfbuzz::getBidiRuns("ab \u05D0\u05D1", {0, 7});
  ASSERT_EQ(mixed.size(), 2u);
  EXPECT_EQ(mixed[1].direction, 1);
}

TEST(TextLayout, RangesEndingBeforeTheyStartMeasureNothing) {
  TextEngine engine;
  const ShapedTextBlock block = engine.layout(oneRun("hello", kDejaVu, 20), {500, kUnbounded});
  harfbuzz::ShapingContext context;
  context.text = block.text;
  EXPECT_EQ(harfbuzz::measureRange(context, block.runs, {4, 1}, true), 0.0f);
  EXPECT_EQ(harfbuzz::measureRange(context, block.runs, {-5, 0}, true), 0.0f);
  EXPECT_EQ(harfbuzz::getBidiRuns(block.text, {3, 1}).size(), 1u);
}

// A long text of mixed directions cut into many runs of one style (at its
// spaces, where shaping has nothing to join) breaks into the lines of the
// text as one run, at every letter spacing: the measures of the many runs
// and the bidi runs they cross stand for those of the one run.
TEST(TextLayout, ManyRunsOfOneStyleBreakAsOneRunDoes) {
  std::string text;
  const char* const words[] = {"alpha", "\u05E9\u05DC\u05D5\u05DD", "12.5", "beta", "\u05E2\u05D5\u05DC\u05DD", "(7)"};
  for (int i = 0; i < 600; ++i) text += std::string(words[(i * 7 + i / 5) % 6]) + " ";
  for (const float letterSpacing : {0.0f, 0.1f, -0.05f}) {
    TextShapingRequest whole = oneRun(text, kDejaVu, 16);
    whole.runs[0].style.letterSpacing = letterSpacing;
    TextShapingRequest cut = whole;
    cut.runs.clear();
    for (std::int32_t at = 0; at < std::int32_t(text.size());) {
      const auto space = std::int32_t(text.find(' ', std::size_t(at)));
      TextShapingRun run = whole.runs[0];
      run.start = at;
      run.end = space + 1 == std::int32_t(text.size()) ? space + 2 : space + 1;
      cut.runs.push_back(run);
      at = space + 1;
    }
    ASSERT_GT(cut.runs.size(), 500u);
    TextEngine engine;
    const ShapedTextBlock one = engine.layout(whole, {400, kUnbounded});
    const ShapedTextBlock many = engine.layout(cut, {400, kUnbounded});
    ASSERT_GT(one.lines.size(), 50u) << letterSpacing;
    EXPECT_EQ(lineTexts(many), lineTexts(one)) << letterSpacing;
  }
}


// A measure told what its runs space by (spacingOfRuns) gives what it gives
// reading them, exact below the limit and infinite above it, also where a
// run of the range spaces by a negative amount.
TEST(TextLayout, MeasuresToldTheirRunsSpacingGiveWhatTheyGiveReadingThem) {
  const std::string text = "hello world, this is a text that runs long";
  const auto n = std::int32_t(text.size());
  for (const float second : {0.2f, -0.1f}) {
    TextShapingRequest request = oneRun(text, kDejaVu, 20);
    TextShapingRun run = request.runs[0];
    request.runs[0].end = 12;
    run.start = 12;
    run.style.letterSpacing = second;
    request.runs.push_back(run);
    TextEngine engine;
    const ShapedTextBlock block = engine.layout(request, {kUnbounded, kUnbounded}, true);
    harfbuzz::ShapingContext context;
    context.text = block.text;
    const harfbuzz::RangeSpacing spacing = harfbuzz::spacingOfRuns(block.runs);
    EXPECT_EQ(spacing.anyNegative, second < 0.0f);
    const float full = harfbuzz::measureRange(context, block.runs, {0, n}, false);
    for (const std::pair<std::int32_t, std::int32_t>& range : {std::pair{0, n}, std::pair{3, 20}, std::pair{12, n}}) {
      for (const float limit : {0.0f, full / 4, full / 2, full, full * 2}) {
        for (const bool trailing : {false, true}) {
          const float read = harfbuzz::measureRange(context, block.runs, range, trailing, limit);
          const float told = harfbuzz::measureRange(context, block.runs, range, trailing, limit, spacing);
          const std::string label = std::to_string(second) + " " + std::to_string(range.first) + ".." +
                                    std::to_string(range.second) + " " + std::to_string(limit) + (trailing ? " t" : "");
          if (read <= limit) {
            EXPECT_EQ(told, read) << label;
          } else {
            EXPECT_GT(told, limit) << label;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace qor::text
