/*
 * Checks decoration lines and list markers by drawing them on a recording canvas and comparing the
 * recorded geometry with the shaped block's own metrics. A test lays out text with TextEngine,
 * draws it through drawShapedText or drawListMarkers, or calls drawDecorationLine directly, then
 * reads what the spy collected. Straight lines arrive as rectangles; waves and markers arrive as
 * paths. The spy never clears its lists, so every drawing that is counted gets a fresh one.
 * Whitespace detection and marker texts are plain functions, tested without a canvas.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/text/text_decorations.h"
#include "engine/text/text_drawing.h"
#include "engine/text/text_list_markers.h"

namespace qor::text {
namespace {

using testing::kDejaVu;
using testing::oneRun;
using testing::TextEngine;

// Records what is drawn: rectangles and paths in canvas space.
class Spy final : public gfx::Canvas {
 public:
  Spy() : gfx::Canvas(800, 400) {}
  struct Draw {
    gfx::Rect bounds;
    gfx::Paint paint;
  };
  // Both lists keep drawing order, and the tests rely on it when they index them. Glyph outlines
  // also land in `paths`, so tests that draw whole texts count only `rects`.
  std::vector<Draw> rects;
  std::vector<Draw> paths;

 protected:
  void onDrawRect(const gfx::Rect& rect, const gfx::Paint& paint) override {
    // The matrix is read during the call because it may change before the test looks at the
    // result.
    rects.push_back({getTotalMatrix().mapRect(rect), paint});
  }
  void onDrawPath(const gfx::Path& path, const gfx::Paint& paint) override {
    // Only the bounds of the path itself are kept; the width of a stroke is not added.
    paths.push_back({getTotalMatrix().mapRect(path.bounds()), paint});
  }
  // Colour glyphs are not recorded.
  void onDrawImageRect(const std::shared_ptr<const gfx::Image>&, const gfx::Rect&, const gfx::Rect&,
                       const gfx::SamplingOptions&, const gfx::Paint*) override {}
};

// The range is in bytes with the end left out: 0 to 5 covers "hello", and two four-byte emoji need
// 0 to 8.
TextDecoration underline(std::int32_t start, std::int32_t end, bool skipInk = false) {
  TextDecoration d;
  d.start = start;
  d.end = end;
  d.lines = kUnderline;
  d.skipInk = skipInk;
  return d;
}

TEST(TextDecorations, AnUnderlineRunsUnderItsRangeBelowTheBaseline) {
  TextEngine engine;
  const ShapedTextBlock block = engine.layout(oneRun("hello world", kDejaVu, 40), {800, 200});
  TextDrawOptions options;
  options.decorations = {underline(0, 5)};
  Spy spy;
  drawShapedText(spy, block, gfx::Matrix(), options);
  ASSERT_EQ(spy.rects.size(), 1u);
  const gfx::Rect line = spy.rects[0].bounds;
  const ShapedRun& run = block.runs[0];
  // From the first glyph of "hello" to where the space starts.
  EXPECT_NEAR(line.left, run.positions[0].x, 0.5f);
  // Glyph 5 is the space, as this text has one glyph per character. Run positions are compared
  // directly with canvas x, which holds only while the line and its run start at x = 0.
  EXPECT_NEAR(line.right, run.positions[5].x, 0.5f);
  // Under the glyphs' baseline (the bottom of "h"), as thick as the font says.
  const float baseline = -(block.lines[0].bounds.y + run.bounds.y - run.descender);
  // Block y grows upwards and canvas y downwards, hence the negated baseline. The font's underline
  // offset is negative below the baseline, so subtracting it moves the line down.
  EXPECT_NEAR(line.top, baseline - run.underlineOffset, 1e-3f);
  EXPECT_GT(line.top, baseline);
  EXPECT_NEAR(line.height(), run.underlineThickness, 0.01f);

  // Offset 1 doubles the distance below the baseline; thickness 2 doubles
  // the underline only.
  options.decorations[0].underlineOffset = 1.0f;
  options.decorations[0].thickness = 2.0f;
  options.decorations[0].lines = kUnderline | kStrikethrough;
  Spy moved;
  drawShapedText(moved, block, gfx::Matrix(), options);
  ASSERT_EQ(moved.rects.size(), 2u);
  // The top edges are compared, so the doubled thickness must grow downwards: a top 4 below the
  // baseline has to become 8, whatever the height.
  EXPECT_NEAR(moved.rects[0].bounds.top - baseline, 2.0f * (line.top - baseline), 0.5f);
  EXPECT_NEAR(moved.rects[0].bounds.height(), 2.0f * run.underlineThickness, 0.01f);
  // The underline is drawn before the strikethrough, so index 1 is the strikethrough, which keeps
  // the font's own thickness.
  EXPECT_NEAR(moved.rects[1].bounds.height(), run.strikeoutThickness, 0.01f);
  EXPECT_LT(moved.rects[1].bounds.bottom, baseline);  // the strikethrough crosses the letters
}

TEST(TextDecorations, SkipInkLeavesGapsAroundDescenders) {
  TextEngine engine;
  // The g stands between two letters without descenders, so its gap leaves a piece of line on both
  // sides.
  const ShapedTextBlock block = engine.layout(oneRun("ago", kDejaVu, 60), {800, 200});
  for (const bool skip : {false, true}) {
    TextDrawOptions options;
    options.decorations = {underline(0, 3, skip)};
    Spy spy;
    drawShapedText(spy, block, gfx::Matrix(), options);
    // Without skip ink one line; with it the descender of g splits it.
    EXPECT_EQ(spy.rects.size(), skip ? 2u : 1u) << skip;
  }
}

TEST(TextDecorations, TrailingSpaceOfALineAndEmojiOnlyRangesAreNotUnderlined) {
  TextEngine engine;
  // "hello " wraps: its run ends with the line, and the space is left out.
  const ShapedTextBlock block = engine.layout(oneRun("hello world", kDejaVu, 40), {150, 200});
  ASSERT_EQ(testing::lineTexts(block)[0], "hello ");
  TextDrawOptions options;
  options.decorations = {underline(0, 11)};
  Spy spy;
  drawShapedText(spy, block, gfx::Matrix(), options);
  // One rectangle for each of the two wrapped lines, although a single decoration covers all 11
  // bytes.
  ASSERT_EQ(spy.rects.size(), 2u);
  EXPECT_NEAR(spy.rects[0].bounds.right, block.runs[0].positions[5].x, 0.5f);

  const ShapedTextBlock emoji = engine.layout(oneRun("\xF0\x9F\x98\x80\xF0\x9F\x98\x80", testing::kEmoji, 40), {800, 200});
  TextDrawOptions emojiOptions;
  emojiOptions.decorations = {underline(0, 8)};
  Spy none;
  drawShapedText(none, emoji, gfx::Matrix(), emojiOptions);
  EXPECT_TRUE(none.rects.empty());
}

TEST(TextDecorations, StylesDrawTheirShapes) {
  gfx::Paint paint;
  {
    Spy spy;
    drawDecorationLine(spy, 10, 20, 100, 3, std::uint8_t(TextDecorationStyle::Double), paint, {});
    ASSERT_EQ(spy.rects.size(), 2u);
    // Thickness 3 is split into thirds: a line of 1, a gap of 1, and the second line at 20 + 2 =
    // 22.
    EXPECT_NEAR(spy.rects[0].bounds.height(), 1.0f, 1e-4f);
    EXPECT_NEAR(spy.rects[1].bounds.top, 22.0f, 1e-4f);
  }
  {
    Spy spy;
    drawDecorationLine(spy, 10, 20, 100, 2, std::uint8_t(TextDecorationStyle::Wavy), paint, {});
    ASSERT_EQ(spy.paths.size(), 1u);
    EXPECT_EQ(spy.paths[0].paint.stroke().width, 1.0f);
    EXPECT_NEAR(spy.paths[0].bounds.top, 21.0f - 1.0f, 0.6f);  // the waves reach half the thickness each way
  }
  {
    // Gaps split the line; a style above Wavy draws nothing.
    Spy spy;
    const DecorationGap gaps[] = {{10, 20}, {50, 60}};
    drawDecorationLine(spy, 0, 0, 100, 2, 0, paint, gaps);
    // The pieces left over are 0 to 10, 20 to 50 and 60 to 100.
    ASSERT_EQ(spy.rects.size(), 3u);
    EXPECT_EQ(spy.rects[1].bounds.left, 20.0f);
    EXPECT_EQ(spy.rects[1].bounds.right, 50.0f);
    Spy nothing;
    drawDecorationLine(nothing, 0, 0, 100, 2, 5, paint, {});
    EXPECT_TRUE(nothing.rects.empty() && nothing.paths.empty());
  }
}

TEST(TextDecorations, WhitespaceIsReadFromWellFormedCharacters) {
  EXPECT_TRUE(isWhitespaceAt("a b", 1));
  EXPECT_FALSE(isWhitespaceAt("a b", 0));
  // Offset 3 is the end of the text, where there is no character to read.
  EXPECT_FALSE(isWhitespaceAt("a b", 3));
  EXPECT_TRUE(isWhitespaceAt("\xE2\x80\x83", 0));   // em space
  EXPECT_FALSE(isWhitespaceAt("\xC2\xA0", 0));      // no-break space
  // E2 announces three bytes but only two are there, so the character must be rejected.
  EXPECT_FALSE(isWhitespaceAt("\xE2\x80", 0));      // cut off
}

TEST(ListMarkers, MarkerTextsByStyleLevelAndNumber) {
  struct Case {
    ListStyle style;
    std::int32_t level, number;
    std::string text;
  };
  // Letters count without a zero digit: 26 is "z", 27 = 1 * 26 + 1 is "aa", 52 = 1 * 26 + 26 is
  // "az" and 53 = 2 * 26 + 1 is "ba". Roman 1994 is m + cm + xc + iv; 4000 repeats m, and 0 has no
  // numeral, which leaves the bare dot. Styles repeat every three levels, so level 4 uses letters
  // like level 1, while level -2 takes the bullet of level 0.
  const std::vector<Case> cases = {
      {ListStyle::Ordered, 0, 1, "1."},        {ListStyle::Ordered, 0, 10, "10."},
      {ListStyle::Ordered, 1, 1, "a."},        {ListStyle::Ordered, 1, 10, "j."},
      {ListStyle::Ordered, 1, 26, "z."},       {ListStyle::Ordered, 1, 27, "aa."},
      {ListStyle::Ordered, 1, 52, "az."},      {ListStyle::Ordered, 1, 53, "ba."},
      {ListStyle::Ordered, 2, 2, "ii."},       {ListStyle::Ordered, 2, 1994, "mcmxciv."},
      {ListStyle::Ordered, 2, 4000, "mmmm."},  {ListStyle::Ordered, 2, 0, "."},
      {ListStyle::Ordered, 0, -1, "-1."},      {ListStyle::Ordered, 4, 3, "c."},
      {ListStyle::Unordered, 0, 0, "\xE2\x80\xA2"}, {ListStyle::Unordered, 1, 0, "\xE2\x97\xA6"},
      {ListStyle::Unordered, 2, 0, "\xE2\x96\xAA"}, {ListStyle::Unordered, 3, 0, "\xE2\x80\xA2"},
      {ListStyle::Unordered, -2, 0, "\xE2\x80\xA2"}, {ListStyle::None, 0, 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(listMarkerText(c.style, c.level, c.number), c.text) << c.level << " " << c.number;
}

TEST(ListMarkers, EachItemGetsOneMarkerBeforeItsFirstLine) {
  TextEngine engine;
  TextShapingRequest request = oneRun("one\ntwo two two two two two\nthree", kDejaVu, 20);
  // The first field is the paragraph's index. "three" is paragraph 2 and gets no entry, so it must
  // stay without a marker.
  request.paragraphs.push_back({0, ListStyle::Ordered, 0, std::nullopt, std::nullopt});
  request.paragraphs.push_back({1, ListStyle::Ordered, 0, std::nullopt, std::nullopt});
  const ShapedTextBlock block = engine.layout(request, {200, 400});
  ASSERT_GE(block.lines.size(), 4u);  // the second item wraps
  ListMarkerFonts fonts{kDejaVu, testing::kEmoji, kDejaVu, kDejaVu};
  Spy spy;
  drawListMarkers(spy, block, fonts, [&](const std::string& uri) { return engine.text->getFont(engine.services, uri); },
                  true);
  // Two items: two markers, each ending before its line starts.
  ASSERT_EQ(spy.paths.size(), 2u);
  // The line's x is where its text starts, so the marker has to fit in the space to its left.
  EXPECT_LT(spy.paths[0].bounds.right, block.lines[0].bounds.x);
  EXPECT_LT(spy.paths[0].bounds.top, spy.paths[1].bounds.top);
  // A font that is not loaded leaves the lines without markers.
  Spy none;
  drawListMarkers(none, block, fonts, [](const std::string&) { return nullptr; }, true);
  EXPECT_TRUE(none.paths.empty());
}

}  // namespace
}  // namespace qor::text
