// Ink boxes of characters off a path, and the outline of the glyphs that
// drawing fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/text/glyph_outlines_once.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/text/text_character_ink_boxes.h"
#include "engine/text/text_drawing.h"
#include "engine/text/text_glyph_outlines.h"

namespace qor::text {
namespace {

using testing::kDejaVu;
using testing::kEmoji;
using testing::kInter;
using testing::oneRun;
using testing::TextEngine;

std::size_t glyphCount(const ShapedTextBlock& block) {
  std::size_t count = 0;
  for (const ShapedRun& run : block.runs) count += run.glyphs.size();
  return count;
}

TEST(TextInkBoxes, ALigatureGivesItsInkToTheCharacterWhereItStarts) {
  TextEngine engine;
  const ShapedTextBlock joined = engine.layout(oneRun("fi", kDejaVu, 40), {200, 100});
  ASSERT_EQ(glyphCount(joined), 1u) << "the font forms the ligature";
  const std::vector<LocalCharacterInkBox> boxes = characterInkBoxes(joined, joined.caretPositions, 0, 2);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[0].hasInk);
  EXPECT_FALSE(boxes[1].hasInk);

  // The ligature's box spans both letters: wider than an "f" alone, and as
  // wide as the two without the ligature.
  TextShapingRequest apart = oneRun("fi", kDejaVu, 40);
  apart.runs[0].style.useLigatures = false;
  const ShapedTextBlock separate = engine.layout(apart, {200, 100});
  ASSERT_EQ(glyphCount(separate), 2u);
  const std::vector<LocalCharacterInkBox> each = characterInkBoxes(separate, separate.caretPositions, 0, 2);
  ASSERT_TRUE(each[0].hasInk && each[1].hasInk);
  EXPECT_GT(boxes[0].x1 - boxes[0].x0, (each[0].x1 - each[0].x0) * 1.3f);
  EXPECT_NEAR(boxes[0].x1, each[1].x1, 3.0f);
  EXPECT_NEAR(boxes[0].baselineY, each[0].baselineY, 0.01f);
}

TEST(TextInkBoxes, AColourEmojiHasTheBoxItIsDrawnIn) {
  TextEngine engine;
  const ShapedTextBlock block = engine.layout(oneRun("a\xF0\x9F\x98\x80", kEmoji, 48), {200, 100});
  const std::vector<LocalCharacterInkBox> boxes = characterInkBoxes(block, block.caretPositions, 0, 2);
  ASSERT_EQ(boxes.size(), 2u);
  const LocalCharacterInkBox& face = boxes[1];
  ASSERT_TRUE(face.hasInk);
  auto surface = gfx::Surface::makeRaster(200, 100);
  drawShapedText(*surface->getCanvas(), block, gfx::Matrix());
  const gfx::Rect drawn = testing::coveredPixelBounds(surface->peekPixels());
  // The emoji font has no "a": only the face is drawn, inside its box (the
  // bitmap's, with its transparent margin).
  EXPECT_LE(face.x0, drawn.left + 1.0f);
  EXPECT_GE(face.x1, drawn.right - 1.0f);
  EXPECT_LE(face.y0, drawn.top + 1.0f);
  EXPECT_GE(face.y1, drawn.bottom - 1.0f);
  EXPECT_LT(face.x1 - face.x0, (drawn.right - drawn.left) * 1.3f);
  EXPECT_LT(face.y1 - face.y0, (drawn.bottom - drawn.top) * 1.3f);
  EXPECT_GT(face.baselineY, face.y0);
  EXPECT_LT(face.baselineY, face.y1);
  // Bitmap glyphs have no outline to cut with.
  EXPECT_TRUE(drawnGlyphOutlines(block, true).isEmpty());
}

// Filling the outline covers the pixels that drawing the text covers.
TEST(TextGlyphOutlines, FillWhatDrawingFillsAlsoWhereGlyphsOverlap) {
  TextEngine engine;
  struct Case {
    const char* text;
    float letterSpacing;
  };
  const Case cases[] = {{"Hello, wOrld", 0.0f}, {"OOOO", -0.3f}, {"two\nlines", 0.0f}};
  for (const Case& c : cases) {
    TextShapingRequest request = oneRun(c.text, kDejaVu, 40);
    request.runs[0].style.letterSpacing = c.letterSpacing;
    request.runs[0].style.color = types::makeSRGBColor(0, 0, 0, 1);
    const ShapedTextBlock block = engine.layout(request, {300, 120});
    auto drawn = gfx::Surface::makeRaster(300, 120);
    drawShapedText(*drawn->getCanvas(), block, gfx::Matrix());
    auto filled = gfx::Surface::makeRaster(300, 120);
    gfx::Paint paint;
    paint.setColor(gfx::Color4f{0, 0, 0, 1});
    paint.setAntiAlias(true);
    const gfx::Path outline = drawnGlyphOutlines(block, true);
    filled->getCanvas()->drawPath(outline, paint);
    const gfx::Pixmap a = drawn->peekPixels();
    const gfx::Pixmap b = filled->peekPixels();
    int inked = 0;
    int different = 0;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 300; ++x) {
        const float alpha = a.getColor(x, y).a;
        if (alpha > 0.5f) ++inked;
        if (std::abs(alpha - b.getColor(x, y).a) > 0.25f) ++different;
      }
    }
    EXPECT_GT(inked, 300) << c.text;
    EXPECT_LT(different, inked / 100 + 2) << c.text;
  }
}

// A seeded text of three runs in two fonts and several sizes (the same
// glyph of a font at another size is another outline).
ShapedTextBlock seededMenuText(TextEngine& engine, std::uint32_t seed) {
  const char* words[] = {"menu", "soup", "Salad", "grilled", "fish", "42.50", "Tea", "coffee", "AVA", "fi"};
  const std::string fonts[] = {kDejaVu, kInter};
  const float sizes[] = {9.0f, 12.0f, 12.5f, 30.0f};
  std::mt19937 random(seed);
  TextShapingRequest request;
  for (int r = 0; r < 3; ++r) {
    const std::size_t start = request.text.size();
    for (int w = 0; w < 4; ++w) request.text += std::string(words[random() % 10]) + (w == 1 ? "\n" : " ");
    TextShapingRun run;
    run.start = std::int32_t(start);
    run.end = std::int32_t(request.text.size());
    run.style.fontFileUri = fonts[random() % 2];
    run.style.fontSize = sizes[random() % 4];
    run.style.finalPass = true;
    request.runs.push_back(run);
  }
  return engine.layout(request, {400, 300});
}

// Outlines taken once for many texts are those taken from the font for
// each glyph: seeded texts, one keeper of outlines for all of them.
TEST(TextGlyphOutlines, OutlinesTakenOnceForManyTextsAreThoseOfTheFont) {
  TextEngine engine;
  GlyphOutlinesOnce once;
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    const ShapedTextBlock block = seededMenuText(engine, seed);
    const std::optional<gfx::Path> kept = textOutlinePath(block, true, false, &once);
    ASSERT_TRUE(kept.has_value()) << seed;
    EXPECT_FALSE(kept->isEmpty()) << seed;
    EXPECT_TRUE(*kept == drawnGlyphOutlines(block, true)) << seed;
  }
}

// The merged outline of texts with one keeper of sized outlines for all of
// them is the one of each text alone, and the drawn glyphs' outline as it
// is or united: seeded texts whose glyphs recur at other sizes and fonts.
TEST(TextGlyphOutlines, MergedOutlinesSizedOnceForManyTextsAreThoseOfEachText) {
  TextEngine engine;
  GlyphOutlinesOnce once;
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    const ShapedTextBlock block = seededMenuText(engine, seed);
    const std::optional<gfx::Path> kept = textOutlinePath(block, true, true, &once);
    const std::optional<gfx::Path> alone = textOutlinePath(block, true, true);
    ASSERT_TRUE(kept.has_value() && alone.has_value()) << seed;
    EXPECT_FALSE(kept->isEmpty()) << seed;
    EXPECT_TRUE(*kept == *alone) << seed;
    const gfx::Path drawn = drawnGlyphOutlines(block, true);
    const std::optional<gfx::Path> united = gfx::simplifyPath(drawn);
    EXPECT_TRUE(*kept == drawn || (united && *kept == *united)) << seed;
  }
}

TEST(TextGlyphOutlines, HiddenLinesCountOnlyWhenAsked) {
  TextEngine engine;
  ShapedTextBlock block = engine.layout(oneRun("one\ntwo", kDejaVu, 40), {300, 200});
  ASSERT_EQ(block.lines.size(), 2u);
  const float bothBottom = drawnGlyphOutlines(block, false).bounds().bottom;
  block.lines[1].isHidden = true;
  const gfx::Rect shown = drawnGlyphOutlines(block, false).bounds();
  EXPECT_LT(shown.bottom, bothBottom - 20.0f);
  EXPECT_EQ(drawnGlyphOutlines(block, true).bounds().bottom, bothBottom);
}

}  // namespace
}  // namespace qor::text
