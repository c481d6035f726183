#include <gtest/gtest.h>

#include <cstdint>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/text/tests/hostile_font_files.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/text/text_drawing.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {
namespace {

using testing::kDejaVu;
using testing::kEmoji;
using testing::kInter;
using testing::TextEngine;

TEST(FontFaces, LanguageSubtagsAndUtf16Offsets) {
  EXPECT_EQ(harfbuzz::primaryLanguageSubtag("en-US"), "en");
  EXPECT_EQ(harfbuzz::primaryLanguageSubtag("zh_Hant_TW"), "zh");
  EXPECT_EQ(harfbuzz::primaryLanguageSubtag("de"), "de");
  EXPECT_EQ(harfbuzz::primaryLanguageSubtag("-x"), "");
  EXPECT_EQ(harfbuzz::primaryLanguageSubtag(""), "");
  // a, e with acute accent, an emoji above U+FFFF.
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80";
  EXPECT_EQ(harfbuzz::utf16ToUtf8Offsets(text, {0, 7}), (std::vector<std::int32_t>{0, 1, 3, 7, 7}));
  // A malformed sequence is one unit, as ICU makes it U+FFFD.
  EXPECT_EQ(harfbuzz::utf16ToUtf8Offsets("a\xFF" "b", {0, 3}), (std::vector<std::int32_t>{0, 1, 2, 3}));
}

// The advance of a text in one font.
float widthOf(TextEngine& engine, const std::string& text, const std::string& font) {
  return engine.layout(testing::oneRun(text, font, 100), {1000000, 1000000}, true).width;
}

TEST(FontFaces, VariationFragmentsSelectTheWeightOfAVariableFont) {
  TextEngine engine;
  const float regular = widthOf(engine, "Hamburgefonstiv", kInter + "#wght=400");
  const float bold = widthOf(engine, "Hamburgefonstiv", kInter + "#wght=700");
  const float plain = widthOf(engine, "Hamburgefonstiv", kInter);
  EXPECT_GT(bold, regular * 1.03f);
  EXPECT_GT(regular, 0.0f);
  // Without a fragment the font keeps its default position (regular).
  EXPECT_NEAR(plain, regular, 0.5f);

  // Two fragments of one file are two cached fonts.
  TextShapeData* a = engine.text->getFont(engine.services, kInter + "#wght=400");
  TextShapeData* b = engine.text->getFont(engine.services, kInter + "#wght=700");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(engine.text->getFont(engine.services, kInter + "#wght=400"), a);
  EXPECT_EQ(engine.text->cachedFontCount(), 2u);
}

TEST(FontFaces, FontsUnusedForTwentySecondsLeaveTheCaches) {
  std::chrono::steady_clock::time_point now{};
  TextEngine engine([&now] { return now; });
  auto& text = *engine.text;
  using std::chrono::seconds;
  // A font asked for by getFont, a font shaping shares, and what was asked
  // about the fonts' coverage.
  ASSERT_NE(text.getFont(engine.services, kDejaVu), nullptr);
  EXPECT_TRUE(text.fontSupportsText("A", 1, text.getFont(engine.services, kDejaVu)));
  now += seconds(10);
  widthOf(engine, "Hello", kInter);
  EXPECT_EQ(text.cachedFontCount(), 1u);
  EXPECT_EQ(text.sharedShapingFontCount(), 1u);
  EXPECT_EQ(text.supportMemoCount(), 1u);

  // At 20 seconds nothing is old enough yet.
  now += seconds(10);
  text.evictUnusedFonts();
  EXPECT_EQ(text.cachedFontCount(), 1u);
  EXPECT_EQ(text.sharedShapingFontCount(), 1u);

  // Past 20 seconds the DejaVu record goes with its coverage answers, the
  // shaping font used 11 seconds ago stays.
  now += seconds(1);
  text.evictUnusedFonts();
  EXPECT_EQ(text.cachedFontCount(), 0u);
  EXPECT_EQ(text.sharedShapingFontCount(), 1u);
  EXPECT_EQ(text.supportMemoCount(), 0u);

  // Use keeps a font: shaping with Inter again resets its age.
  now += seconds(15);
  widthOf(engine, "Hello", kInter);
  now += seconds(15);
  text.evictUnusedFonts();
  EXPECT_EQ(text.sharedShapingFontCount(), 1u);
  now += seconds(6);
  text.evictUnusedFonts();
  EXPECT_EQ(text.sharedShapingFontCount(), 0u);
  // An evicted font loads again when asked for.
  EXPECT_NE(text.getFont(engine.services, kDejaVu), nullptr);
  EXPECT_EQ(text.cachedFontCount(), 1u);
}

TEST(FontFaces, BytesThatAreNoFontGiveNoMetricsAndNeverCrash) {
  TextEngine engine;
  std::vector<std::uint8_t> truncated;
  {
    auto whole = types::Data::fromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(whole);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>((*whole).bytes.get());
    truncated.assign(bytes, bytes + 300);
  }
  namespace hostile = gfx::testing;
  const auto dejaVu = hostile::readFontFile(hostile::kDejaVuSansFile);
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> inputs = {
      {"bytes://text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"bytes://empty", {}},
      {"bytes://truncated", truncated},
      {"bytes://header", {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      // FreeType opens these, HarfBuzz's sanitizer refuses them. The first
      // was read after HarfBuzz had let go of its FreeType face.
      {"bytes://table-directory", hostile::withTableCount0xFFFF(dejaVu)},
      {"bytes://maxp-cut-short", hostile::withMaxpCutShort(dejaVu)},
      {"bytes://cff-maxp-without-glyphs",
       hostile::withMaxpCountingNoGlyphs(hostile::readFontFile(hostile::kInterCffFile))},
  };
  engine.fonts->memoryFonts = inputs;
  for (const auto& [uri, bytes] : inputs) {
    TextShapeData* font = engine.text->getFont(engine.services, uri);
    ASSERT_NE(font, nullptr) << uri;
    EXPECT_FALSE(font->isFont) << uri;
    EXPECT_FALSE(engine.text->getFontMetrics(font).has_value()) << uri;
    EXPECT_FALSE(engine.text->fontSupportsText("A", 1, font)) << uri;
    // Shaping and laying out with it gives no glyph outlines but a block.
    const ShapedTextBlock block = engine.layout(testing::oneRun("Abc def", uri, 20), {100, 100});
    EXPECT_EQ(block.lines.size(), 1u) << uri;
    for (const ShapedRun& run : block.runs) {
      for (const std::uint32_t glyph : run.glyphs) EXPECT_TRUE(glyphOutline(run, glyph).isEmpty()) << uri;
    }
  }
  // A real font has metrics in font units; those it lacks are 0.
  TextShapeData* dejavu = engine.text->getFont(engine.services, kDejaVu);
  ASSERT_NE(dejavu, nullptr);
  const std::optional<FontMetrics> metrics = engine.text->getFontMetrics(dejavu);
  ASSERT_TRUE(metrics.has_value());
  EXPECT_EQ(metrics->unitsPerEm, 2048.0f);
  EXPECT_GT(metrics->ascender, 1500.0f);
  EXPECT_LT(metrics->descender, -300.0f);
  EXPECT_EQ(metrics->capHeight, 0.0f);  // no cap height in its OS/2 table
  const std::optional<FontMetrics> inter = engine.text->getFontMetrics(engine.text->getFont(engine.services, kInter));
  ASSERT_TRUE(inter.has_value());
  EXPECT_GT(inter->capHeight, 0.6f * inter->unitsPerEm);
  EXPECT_LT(inter->capHeight, 0.8f * inter->unitsPerEm);
}

TEST(FontFaces, PendingFontsAreNotCachedAndShapeWithTheDefaultFont) {
  TextEngine engine;
  engine.fonts->pending.insert(kInter);
  EXPECT_EQ(engine.text->getFont(engine.services, kInter), nullptr);
  EXPECT_EQ(engine.text->cachedFontCount(), 0u);
  // The default font (DejaVu) stands in, so the text has a width.
  const float standIn = widthOf(engine, "Hello", kInter);
  const float dejavu = widthOf(engine, "Hello", kDejaVu);
  EXPECT_NEAR(standIn, dejavu, 0.01f);
  engine.fonts->pending.clear();
  EXPECT_NE(engine.text->getFont(engine.services, kInter), nullptr);
  EXPECT_GT(std::abs(widthOf(engine, "Hello", kInter) - dejavu), 1.0f);
}

TEST(FontFaces, SupportTestsLookAtTheFirstCharacter) {
  TextEngine engine;
  TextShapeData* inter = engine.text->getFont(engine.services, kInter);
  TextShapeData* emoji = engine.text->getFont(engine.services, kEmoji);
  ASSERT_NE(inter, nullptr);
  ASSERT_NE(emoji, nullptr);
  EXPECT_TRUE(engine.text->fontSupportsText("A", 1, inter));
  EXPECT_FALSE(engine.text->fontSupportsText("\xD8\xB3" "A", 3, inter));  // Arabic sin, then A
  EXPECT_TRUE(engine.text->fontSupportsText("A" "\xD8\xB3", 3, inter));
  EXPECT_TRUE(engine.text->fontSupportsText("\xF0\x9F\x98\x80", 4, emoji));
  EXPECT_FALSE(engine.text->fontSupportsText("", 0, inter));
  EXPECT_TRUE(engine.text->fontSupportsText("A", 1, nullptr));
}

TEST(FontFaces, TheSupportMemoOfAFontStaysBoundedAndRight) {
  TextEngine engine;
  TextShapeData* inter = engine.text->getFont(engine.services, kInter);
  ASSERT_NE(inter, nullptr);
  const std::size_t limit = harfbuzz::HarfBuzzTextService::kSupportMemoLimit;
  // Clusters of every kind, some the font has ("A" and a number), some not
  // (Arabic first), more than the memo keeps.
  auto cluster = [](std::size_t i) { return (i % 2 ? std::string("A") : std::string("\xD8\xB3")) + std::to_string(i); };
  for (std::size_t i = 0; i < limit + 500; ++i) {
    const std::string text = cluster(i);
    ASSERT_EQ(engine.text->fontSupportsText(text.data(), text.size(), inter), i % 2 == 1) << i;
    ASSERT_LE(engine.text->supportMemoSize(kInter), limit);
  }
  EXPECT_EQ(engine.text->supportMemoSize(kInter), limit);
  // Answers that left the memo are found again, the same.
  for (const std::size_t i : {std::size_t(0), std::size_t(1), limit + 499}) {
    const std::string text = cluster(i);
    EXPECT_EQ(engine.text->fontSupportsText(text.data(), text.size(), inter), i % 2 == 1) << i;
  }
  EXPECT_EQ(engine.text->supportMemoSize(kInter), limit);
}

}  // namespace
}  // namespace qor::text
