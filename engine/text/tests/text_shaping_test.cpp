#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/text/typeface.h"
#include "engine/text/font_fallback.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {
namespace {

using testing::kArabic;
using testing::kDejaVu;
using testing::kDevanagari;
using testing::kEmoji;
using testing::kInter;
using testing::oneRun;
using testing::TextEngine;

constexpr FrameSize kWide{100000, 100000};

std::vector<std::uint32_t> allGlyphs(const ShapedTextBlock& block) {
  std::vector<std::uint32_t> glyphs;
  for (const ShapedRun& run : block.runs) glyphs.insert(glyphs.end(), run.glyphs.begin(), run.glyphs.end());
  return glyphs;
}

TEST(TextShaping, GlyphsAndAdvancesOfKnownStrings) {
  TextEngine engine;
  auto bytes = types::Data::fromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(bytes);
  const auto* raw = reinterpret_cast<const std::uint8_t*>((*bytes).bytes.get());
  auto typeface = gfx::Typeface::makeFromData(std::make_shared<std::vector<std::uint8_t>>(raw, raw + (*bytes).size));
  ASSERT_NE(typeface, nullptr);

  struct Case {
    std::string text;
    std::u32string codePoints;
  };
  const Case cases[] = {{"Hamburg", U"Hamburg"}, {"0123456789", U"0123456789"}, {"a b", U"a b"}};
  for (const Case& c : cases) {
    TextShapingRequest request = oneRun(c.text, kDejaVu, 32);
    request.runs[0].style.useKerning = false;
    const ShapedTextBlock block = engine.layout(request, kWide, true);
    ASSERT_EQ(block.runs.size(), 1u) << c.text;
    const ShapedRun& run = block.runs[0];
    ASSERT_EQ(run.glyphs.size(), c.codePoints.size()) << c.text;
    float pen = 0;
    for (std::size_t i = 0; i < c.codePoints.size(); ++i) {
      EXPECT_EQ(run.glyphs[i], typeface->glyphForChar(c.codePoints[i])) << c.text;
      EXPECT_NEAR(run.positions[i].x, pen, 0.01f) << c.text << " glyph " << i;
      pen += typeface->glyphAdvance(std::uint16_t(run.glyphs[i]), 32);
    }
    EXPECT_NEAR(run.bounds.width, pen, 0.01f) << c.text;
    EXPECT_NEAR(block.width, pen, 0.01f) << c.text;
    EXPECT_EQ(run.clusters.front(), 0u);
  }
}

TEST(TextShaping, FeaturesFollowTheStyle) {
  TextEngine engine;
  // Ligatures: one glyph for "fi", two once letters are spaced.
  TextShapingRequest ligature = oneRun("fi", kDejaVu, 40);
  EXPECT_EQ(allGlyphs(engine.layout(ligature, kWide, true)).size(), 1u);
  ligature.runs[0].style.letterSpacing = 0.1f;
  const ShapedTextBlock spaced = engine.layout(ligature, kWide, true);
  EXPECT_EQ(allGlyphs(spaced).size(), 2u);
  // The spacing goes between the glyphs, not after the last.
  EXPECT_NEAR(spaced.runs[0].positions[1].x - engine.layout(oneRun("f", kDejaVu, 40), kWide, true).width, 4.0f,
              0.01f);

  // Kerning pulls A and V together.
  TextShapingRequest kerned = oneRun("AVAV", kDejaVu, 40);
  const float withKerning = engine.layout(kerned, kWide, true).width;
  kerned.runs[0].style.useKerning = false;
  EXPECT_LT(withKerning + 2.0f, engine.layout(kerned, kWide, true).width);
}

TEST(TextShaping, MarksSitWhereTheFontPutsThem) {
  TextEngine engine;
  // x with a combining acute accent: the accent has no advance of its own
  // and is moved from the pen by the offset the font's mark positioning
  // gives it.
  const ShapedTextBlock block = engine.layout(oneRun("x\xCC\x81", kDejaVu, 100), kWide, true);
  const ShapedRun& run = block.runs[0];
  ASSERT_EQ(run.glyphs.size(), 2u);
  const float xAdvance = engine.layout(oneRun("x", kDejaVu, 100), kWide, true).width;
  EXPECT_NEAR(run.bounds.width, xAdvance, 0.01f);
  EXPECT_GT(std::abs(run.positions[1].x - xAdvance) + std::abs(run.positions[1].y), 1.0f);
  EXPECT_GT(run.positions[1].x, 0.0f);
  EXPECT_LT(run.positions[1].x, xAdvance);
}

TEST(TextShaping, TabsAndControlCharacters) {
  TextEngine engine;
  const float spaced = engine.layout(oneRun("a b", kDejaVu, 20), kWide, true).width;
  EXPECT_NEAR(engine.layout(oneRun("a\tb", kDejaVu, 20), kWide, true).width, spaced, 0.01f);
  // Without breaking at newlines the line feed is a glyph without advance.
  TextShapingRequest request = oneRun("a\nb", kDejaVu, 20);
  ShapedTextBlock block(engine.services, request);
  block.runs[0].breakAtNewlines = false;
  block = engine.text->shapeText(engine.services, block, kWide, true);
  ASSERT_EQ(block.lines.size(), 1u);
  const float ab = engine.layout(oneRun("ab", kDejaVu, 20), kWide, true).width;
  EXPECT_NEAR(block.lines[0].bounds.width, ab, 0.01f);
}

TEST(TextShaping, RunsKeepTheirOwnStylesAndDirections) {
  TextEngine engine;
  TextShapingRequest request = oneRun("Small Large", kDejaVu, 10);
  request.runs[0].end = 6;
  TextShapingRun large = request.runs[0];
  large.start = 6;
  large.end = 12;
  large.style.fontSize = 30;
  request.runs.push_back(large);
  const ShapedTextBlock block = engine.layout(request, kWide, true);
  ASSERT_EQ(block.runs.size(), 2u);
  EXPECT_NEAR(block.runs[1].ascender, block.runs[0].ascender * 3, 0.01f);
  ASSERT_EQ(block.lines.size(), 1u);
  EXPECT_NEAR(block.lines[0].ascender, block.runs[1].ascender, 0.001f);
  // The small run sits on the common baseline: its bottom is raised by the
  // difference of the descenders.
  EXPECT_NEAR(block.runs[0].bounds.y, block.runs[0].descender - block.runs[1].descender, 0.001f);
  EXPECT_NEAR(block.runs[1].bounds.x, block.runs[0].bounds.width, 0.001f);

  // Hebrew, right to left: runs of direction 2; the later of two style
  // runs lies to the left of the earlier one.
  const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";  // two words
  TextShapingRequest rtl = oneRun(hebrew, kDejaVu, 20);
  rtl.runs[0].end = 9;
  TextShapingRun second = rtl.runs[0];
  second.start = 9;
  second.end = std::int32_t(hebrew.size()) + 1;
  second.style.fontSize = 24;
  rtl.runs.push_back(second);
  const ShapedTextBlock shaped = engine.layout(rtl, {1000, 100});
  ASSERT_EQ(shaped.lines.size(), 1u);
  EXPECT_TRUE(shaped.lines[0].isRightToLeft);
  ASSERT_GE(shaped.runs.size(), 2u);
  for (const ShapedRun& run : shaped.runs) {
    if (run.start < std::int32_t(hebrew.size())) {
      EXPECT_EQ(run.direction, 2) << run.start;
    }
  }
  EXPECT_LT(shaped.runs[1].bounds.x, shaped.runs[0].bounds.x);
  // Auto alignment puts a right-to-left line against the right edge.
  EXPECT_NEAR(shaped.lines[0].bounds.x + shaped.lines[0].bounds.width, 1000.0f, 0.01f);
}

TEST(TextShaping, GraphemeBoundariesKeepEmojiSequencesWhole) {
  TextEngine engine;
  struct Case {
    std::string text;
    std::vector<std::int32_t> boundaries;
  };
  const Case cases[] = {
      {"", {0}},
      {"ab", {0, 1, 2}},
      {"e\xCC\x81x", {0, 3, 4}},
      {"\r\n", {0, 2}},
      // man, ZWJ, woman, ZWJ, girl: one cluster of 18 bytes.
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7!", {0, 18, 19}},
      // Two regional indicator pairs: two flags.
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", {0, 8, 16}},
      {"1\xEF\xB8\x8F\xE2\x83\xA3x", {0, 7, 8}},                     // keycap one
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", {0, 8, 9}},              // thumbs up, skin tone
      {"\xE2\x9D\xA4\xEF\xB8\x8F", {0, 6}},                          // heart with variation selector
  };
  for (const Case& c : cases) EXPECT_EQ(engine.text->getGraphemeBoundaries(c.text), c.boundaries) << c.text;
  // The shaped block's cluster list ends with the text length too.
  const ShapedTextBlock block = engine.layout(oneRun(cases[4].text, kDejaVu, 10), kWide, true);
  EXPECT_EQ(block.caretPositions, cases[4].boundaries);
}

TEST(TextShaping, FallbackFontsTakeTheScriptsTheFontLacks) {
  TextEngine engine;
  const std::string hello = "Hi ";
  const std::string hindi = "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87";  // namaste
  const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";                            // marhaba
  const std::string greek = "\xCE\xB1\xCE\xB2\xCE\xB3";                                           // alpha beta gamma
  const std::string grin = "\xF0\x9F\x98\x80";
  const std::string text = hello + hindi + " " + arabic + " " + greek + " " + grin;
  const std::vector<std::string> fallbacks = {kDevanagari, kArabic, kEmoji};
  const TextShapingRequest request =
      applyFontFallback(engine.services, *engine.text, oneRun(text, kInter, 30), fallbacks);

  std::vector<std::pair<std::string, std::string>> runs;
  for (const TextShapingRun& run : request.runs) {
    const std::int32_t end = std::min<std::int32_t>(run.end, std::int32_t(text.size()));
    runs.emplace_back(text.substr(std::size_t(run.start), std::size_t(end - run.start)), run.style.fontFileUri);
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {hello, kInter}, {hindi + " ", kDevanagari}, {arabic + " ", kArabic}, {greek + " ", kInter}, {grin, kEmoji}};
  EXPECT_EQ(runs, expected);
  EXPECT_EQ(request.runs.back().end, std::int32_t(text.size()) + 1);

  // Shaped with the fallback fonts no glyph is the missing glyph; the
  // Devanagari conjunct shapes to fewer glyphs than code points.
  const ShapedTextBlock block = engine.layout(request, kWide, true);
  for (const ShapedRun& run : block.runs) {
    for (std::uint32_t glyph : run.glyphs) EXPECT_NE(glyph, 0u) << run.fontFileUri << " at " << run.start;
  }
  // Without fallback the same text has missing glyphs.
  const ShapedTextBlock plain = engine.layout(oneRun(text, kInter, 30), kWide, true);
  int missing = 0;
  for (const ShapedRun& run : plain.runs) {
    for (std::uint32_t glyph : run.glyphs) missing += glyph == 0 ? 1 : 0;
  }
  EXPECT_GT(missing, 5);
}

// A run too long to shape whole is shaped a word at a time: its glyphs,
// clusters and width are those of its words shaped on their own, ligatures
// included.
TEST(TextShaping, VeryLongRunsKeepTheGlyphsOfTheirWords) {
  TextEngine engine;
  const std::string unit = "office fiord ";
  std::string text;
  const std::size_t repeats = 1500;
  for (std::size_t i = 0; i < repeats; ++i) text += unit;
  const FrameSize endless{1e9f, 1e9f};
  const ShapedTextBlock pair = engine.layout(oneRun(unit + unit, kDejaVu, 10), endless, true);
  const ShapedTextBlock whole = engine.layout(oneRun(text, kDejaVu, 10), endless, true);
  ASSERT_EQ(pair.runs.size(), 1u);
  ASSERT_EQ(whole.runs.size(), 1u);
  const ShapedRun& two = pair.runs[0];
  const ShapedRun& all = whole.runs[0];
  const std::size_t perUnit = two.glyphs.size() / 2;
  ASSERT_LT(perUnit, unit.size());  // "ffi" and "fi" are ligatures
  ASSERT_EQ(all.glyphs.size(), perUnit * repeats);
  for (std::size_t i = 0; i < all.glyphs.size(); ++i) {
    ASSERT_EQ(all.glyphs[i], two.glyphs[i % perUnit]) << i;
    ASSERT_EQ(all.clusters[i], two.clusters[i % perUnit] + (i / perUnit) * unit.size()) << i;
  }
  const float unitAdvance = two.positions[perUnit].x - two.positions[0].x;
  const std::size_t last = (repeats - 1) * perUnit;
  EXPECT_NEAR(all.positions[last].x - all.positions[0].x, unitAdvance * float(repeats - 1),
              unitAdvance * float(repeats) * 1e-4f);  // pen positions add up in floats
}

}  // namespace
}  // namespace qor::text
