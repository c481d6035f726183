#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/text/glyph_run.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/path_iter.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/text/text_drawing.h"
#include "engine/text/text_glyph_outlines.h"

namespace qor::text {
namespace {

using testing::kDejaVu;
using testing::kEmoji;
using testing::oneRun;
using testing::TextEngine;

// Records what is drawn, in canvas space.
class SpyCanvas final : public gfx::Canvas {
 public:
  SpyCanvas() : gfx::Canvas(400, 400) {}
  struct Fill {
    gfx::Rect bounds;
    gfx::Color4f color;
    float strokeReach = 0.0f;         // how far a stroke's miters reach beyond the path
    std::optional<gfx::Rect> layer;  // the extent of the layer open around the draw
  };
  std::vector<Fill> paths;
  std::vector<gfx::Rect> images;
  std::vector<const gfx::Image*> pictures;  // the image of each of `images`
  std::vector<std::optional<gfx::Rect>> imageLayers;
  std::vector<gfx::Rect> layers;
  std::vector<std::string> runTexts;  // the text of each glyph run

 protected:
  void onDrawPath(const gfx::Path& path, const gfx::Paint& paint) override {
    gfx::Path mapped = path;
    mapped.transform(getTotalMatrix().toGlm());
    const bool stroke = paint.style() == gfx::Paint::Style::Stroke;
    paths.push_back({mapped.bounds(), paint.color(),
                     stroke ? 0.5f * paint.stroke().width * paint.stroke().miterLimit : 0.0f, open_});
  }
  void onSaveLayer(const gfx::SaveLayerRec&) override {
    layers.push_back(getDeviceClipBounds());
    open_ = layers.back();
  }
  void onRestore(bool layer) override {
    if (layer) open_.reset();
  }
  void onDrawGlyphRun(const gfx::GlyphRun& run, const gfx::Paint& paint) override {
    runTexts.emplace_back(run.text);
    EXPECT_EQ(run.glyphs.size(), run.clusters.size());
    for (const std::uint32_t cluster : run.clusters) EXPECT_LT(cluster, run.text.size());
    gfx::Canvas::onDrawGlyphRun(run, paint);
  }
  void onDrawImageRect(const std::shared_ptr<const gfx::Image>& image, const gfx::Rect&, const gfx::Rect& dst,
                       const gfx::SamplingOptions&, const gfx::Paint*) override {
    pictures.push_back(image.get());
    const glm::vec2 a = getTotalMatrix().mapPoint({dst.left, dst.top});
    const glm::vec2 b = getTotalMatrix().mapPoint({dst.right, dst.bottom});
    images.push_back(gfx::Rect{a.x, a.y, b.x, b.y}.sorted());
    imageLayers.push_back(open_);
  }

 private:
  std::optional<gfx::Rect> open_;
};

bool holds(const gfx::Rect& outer, const gfx::Rect& inner, float reach) {
  return outer.left <= inner.left - reach && outer.top <= inner.top - reach && outer.right >= inner.right + reach &&
         outer.bottom >= inner.bottom + reach;
}

TEST(TextDrawing, GlyphOutlinesFillInsideTheFrameInTheRunColour) {
  TextEngine engine;
  TextShapingRequest request = oneRun("Hello\nWorld", kDejaVu, 40);
  request.runs[0].style.color = types::makeSRGBColor(0.0f, 0.0f, 1.0f, 1.0f);
  const ShapedTextBlock block = engine.layout(request, {300, 200});
  SpyCanvas spy;
  drawShapedText(spy, block, gfx::Matrix::translate(50, 20));
  ASSERT_EQ(spy.paths.size(), 2u);  // one path per run of each line
  for (const auto& fill : spy.paths) {
    EXPECT_EQ(fill.color.b, 1.0f);
    EXPECT_EQ(fill.color.r, 0.0f);
    EXPECT_GE(fill.bounds.left, 50.0f);
    EXPECT_GE(fill.bounds.top, 20.0f);
    EXPECT_LE(fill.bounds.right, 350.0f);
    EXPECT_LE(fill.bounds.bottom, 20.0f + block.height);
  }
  // The second line is below the first by one line height.
  const float lineHeight = block.lines[0].ascender - block.lines[0].descender;
  EXPECT_NEAR(spy.paths[1].bounds.bottom - spy.paths[0].bounds.bottom, lineHeight, 1.0f);
  // The cap height of "H" at 40 px is about 29 px, drawn from the baseline.
  EXPECT_NEAR(spy.paths[0].bounds.height(), 40 * 0.76f, 3.0f);

  // A colour override wins over the run colour; hidden lines are skipped.
  ShapedTextBlock clipped = block;
  clipped.lines[1].isHidden = true;
  SpyCanvas overridden;
  TextDrawOptions red;
  red.color = gfx::Color4f{1, 0, 0, 1};
  drawShapedText(overridden, clipped, gfx::Matrix(), red);
  ASSERT_EQ(overridden.paths.size(), 1u);
  EXPECT_EQ(overridden.paths[0].color.r, 1.0f);
}

// A faded segment's layer holds the segment's glyphs, colour glyphs and
// stroke, and is far smaller than the canvas.
TEST(TextDrawing, AFadedSegmentsLayerHoldsWhatItDraws) {
  TextEngine engine;
  struct Case {
    std::string text;
    std::string font;
    bool stroked;
  };
  const Case cases[] = {{"Hello\nWorld", kDejaVu, false}, {"Hello", kDejaVu, true}, {"\xF0\x9F\x98\x80", kEmoji, false}};
  for (const Case& c : cases) {
    const ShapedTextBlock block = engine.layout(oneRun(c.text, c.font, 40), {300, 200});
    TextDrawOptions options;
    options.segments = [](const TextLine&, const ShapedRun& run, glm::vec2) {
      TextRunSegment segment;
      segment.end = run.glyphs.size();
      segment.look.opacity = 0.5f;
      segment.decorations = true;
      return std::vector<TextRunSegment>{segment};
    };
    if (c.stroked) {
      gfx::Paint stroke;
      stroke.setStyle(gfx::Paint::Style::Stroke);
      stroke.setStrokeWidth(6.0f);
      options.stroke = stroke;
    }
    SpyCanvas spy;
    drawShapedText(spy, block, gfx::Matrix::translate(50, 20), options);
    ASSERT_FALSE(spy.layers.empty()) << c.text;
    for (const gfx::Rect& layer : spy.layers) EXPECT_LT(layer.width() * layer.height(), 0.25f * 400 * 400) << c.text;
    ASSERT_FALSE(spy.paths.empty() && spy.images.empty()) << c.text;
    for (const auto& fill : spy.paths) {
      ASSERT_TRUE(fill.layer.has_value()) << c.text;
      EXPECT_TRUE(holds(*fill.layer, fill.bounds, fill.strokeReach)) << c.text;
    }
    for (std::size_t i = 0; i < spy.images.size(); ++i) {
      ASSERT_TRUE(spy.imageLayers[i].has_value()) << c.text;
      EXPECT_TRUE(holds(*spy.imageLayers[i], spy.images[i], 0.0f)) << c.text;
    }
  }
}

TEST(TextDrawing, AlignedTextInksInsideTheFrameOnARaster) {
  TextEngine engine;
  struct Case {
    types::HorizontalTextAlignment alignment;
    float left, right;  // where the ink must lie, in pixels
  };
  const Case cases[] = {{types::HorizontalTextAlignment::Left, 0, 100},
                        {types::HorizontalTextAlignment::Right, 200, 300},
                        {types::HorizontalTextAlignment::Center, 100, 200}};
  for (const Case& c : cases) {
    TextShapingRequest request = oneRun("Text", kDejaVu, 30);
    request.runs[0].style.horizontalAlignment = std::uint8_t(c.alignment);
    request.runs[0].style.color = types::makeSRGBColor(0, 0, 0, 1);
    const ShapedTextBlock block = engine.layout(request, {300, 60});
    auto surface = gfx::Surface::makeRaster(300, 60);
    drawShapedText(*surface->getCanvas(), block, gfx::Matrix());
    const gfx::Rect ink = testing::coveredPixelBounds(surface->peekPixels());
    EXPECT_GE(ink.left, c.left) << int(c.alignment);
    EXPECT_LE(ink.right, c.right) << int(c.alignment);
    EXPECT_GT(ink.width(), 40.0f) << int(c.alignment);
    EXPECT_GE(ink.top, 0.0f);
    EXPECT_LE(ink.bottom, 40.0f);
  }
}

TEST(TextDrawing, EmojiDrawInColour) {
  TextEngine engine;
  const ShapedTextBlock block = engine.layout(oneRun("\xF0\x9F\x98\x80", kEmoji, 48), {100, 100});
  SpyCanvas spy;
  drawShapedText(spy, block, gfx::Matrix());
  ASSERT_EQ(spy.images.size(), 1u);
  EXPECT_NEAR(spy.images[0].width(), 48 * 1.17f, 10.0f);
  EXPECT_TRUE(spy.paths.empty());

  auto surface = gfx::Surface::makeRaster(100, 100);
  drawShapedText(*surface->getCanvas(), block, gfx::Matrix());
  const gfx::Pixmap pixels = surface->peekPixels();
  // The grinning face is yellow: strong red and green, little blue.
  int yellow = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const gfx::Color4f c = pixels.getColor(x, y);
      if (c.a > 0.9f && c.r > 0.8f && c.g > 0.6f && c.b < 0.4f) ++yellow;
    }
  }
  EXPECT_GT(yellow, 500);
}

// A drawing of a text makes one picture for each colour glyph it shows,
// drawn wherever the text shows the glyph.
TEST(TextDrawing, AnEmojiShownManyTimesIsOnePictureOfTheDrawing) {
  TextEngine engine;
  std::string text;
  for (int i = 0; i < 30; ++i) text += i % 3 == 2 ? "\xF0\x9F\x98\x8E" : "\xF0\x9F\x98\x80";
  const ShapedTextBlock block = engine.layout(oneRun(text, kEmoji, 24), {200, 4000});
  SpyCanvas first;
  drawShapedText(first, block, gfx::Matrix());
  ASSERT_EQ(first.pictures.size(), 30u);
  const std::set<const gfx::Image*> distinct(first.pictures.begin(), first.pictures.end());
  EXPECT_EQ(distinct.size(), 2u);
  EXPECT_EQ(first.pictures[0], first.pictures[3]);
  EXPECT_NE(first.pictures[0], first.pictures[2]);
}

// Colour glyphs wholly outside the clip are left out (their pictures are
// not decoded); those it reaches are drawn.
TEST(TextDrawing, EmojiOutsideTheClipAreNotDrawn) {
  TextEngine engine;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "\xF0\x9F\x98\x80";
  const ShapedTextBlock block = engine.layout(oneRun(text, kEmoji, 24), {200, 4000});
  SpyCanvas all;
  drawShapedText(all, block, gfx::Matrix());
  ASSERT_EQ(all.images.size(), 40u);
  SpyCanvas clipped;
  const gfx::Rect clip{0, 0, 400, 60};
  clipped.clipRect(clip);
  drawShapedText(clipped, block, gfx::Matrix());
  std::size_t reaching = 0;
  for (const gfx::Rect& image : all.images) {
    if (image.left <= clip.right && image.right >= clip.left && image.top <= clip.bottom && image.bottom >= clip.top) {
      ++reaching;
    }
  }
  ASSERT_GT(reaching, 0u);
  ASSERT_LT(reaching, 40u);
  EXPECT_EQ(clipped.images.size(), reaching);
}

TEST(TextDrawing, TheTextOutlineIsAbsentWhenAGlyphHasNoVectorOutline) {
  TextEngine engine;
  // Vector glyphs: one outline over the ink of the drawn glyphs.
  const ShapedTextBlock word = engine.layout(oneRun("Hi", kDejaVu, 40), {200, 100});
  const std::optional<gfx::Path> outline = textOutlinePath(word, false);
  ASSERT_TRUE(outline.has_value());
  const gfx::Rect bounds = outline->bounds();
  EXPECT_GT(bounds.right - bounds.left, 20.0f);
  EXPECT_GT(bounds.bottom - bounds.top, 20.0f);
  EXPECT_TRUE(outline->contains({(bounds.left + 3.0f), (bounds.top + bounds.bottom) / 2.0f})) << "the stem of H";
  // Spaces have an empty outline, not a missing one.
  const std::optional<gfx::Path> spaces = textOutlinePath(engine.layout(oneRun("   ", kDejaVu, 40), {200, 100}), false);
  ASSERT_TRUE(spaces.has_value());
  EXPECT_TRUE(spaces->isEmpty());
  // A bitmap emoji has ink but no outline: the text has none.
  EXPECT_FALSE(textOutlinePath(engine.layout(oneRun("\xF0\x9F\x98\x80", kEmoji, 40), {200, 100}), false));

  // Hidden lines count only when asked for.
  TextShapingRequest clipped = oneRun("one\ntwo\nthree", kDejaVu, 20);
  clipped.linesOutsideOfFrameVisible = false;
  const ShapedTextBlock lines = engine.layout(clipped, {200, 25});
  const gfx::Rect visible = textOutlinePath(lines, false)->bounds();
  const gfx::Rect all = textOutlinePath(lines, true)->bounds();
  EXPECT_LT(visible.bottom, 30.0f);
  EXPECT_GT(all.bottom, 50.0f);
}

// Glyphs apart keep their curves; glyphs drawn over each other become one
// area whose overlap is inside it once.
TEST(TextDrawing, TheTextOutlineMergesOnlyGlyphsThatOverlap) {
  TextEngine engine;
  auto curves = [](const gfx::Path& path) {
    gfx::PathIter it(path);
    gfx::PathSegment s;
    while (it.next(s)) {
      if (s.verb == gfx::PathVerb::Quad || s.verb == gfx::PathVerb::Cubic || s.verb == gfx::PathVerb::Conic) return true;
    }
    return false;
  };
  const std::optional<gfx::Path> apart = textOutlinePath(engine.layout(oneRun("oo", kDejaVu, 40), {200, 100}), false);
  ASSERT_TRUE(apart.has_value());
  EXPECT_TRUE(curves(*apart));

  // Letter spacing of minus a third of the font size pulls the second "o"
  // into the first.
  TextShapingRequest tight = oneRun("oo", kDejaVu, 40);
  tight.runs[0].style.letterSpacing = -1.0f / 3.0f;
  const ShapedTextBlock close = engine.layout(tight, {200, 100});
  const std::optional<gfx::Path> merged = textOutlinePath(close, false);
  ASSERT_TRUE(merged.has_value());
  EXPECT_FALSE(curves(*merged)) << "merged into one polygon area";
  const gfx::Path drawn = drawnGlyphOutlines(close, false);
  const gfx::Rect b = drawn.bounds();
  EXPECT_NEAR(merged->bounds().left, b.left, 0.5f);
  EXPECT_NEAR(merged->bounds().right, b.right, 0.5f);
  // Every point the glyphs cover, and only those, is inside the merged area.
  int differing = 0;
  for (float y = b.top + 0.25f; y < b.bottom; y += 1.0f) {
    for (float x = b.left + 0.25f; x < b.right; x += 1.0f) {
      if (drawn.contains({x, y}) != merged->contains({x, y})) ++differing;
    }
  }
  EXPECT_LT(differing, 12) << "only points on the edges may differ";

  // Not merged, for a caller that unites them itself: the overlapping
  // glyphs as they are drawn, curves and all (the merge flattens them
  // finely into lines); a bitmap emoji still has no outline.
  const std::optional<gfx::Path> unmerged = textOutlinePath(close, false, false);
  ASSERT_TRUE(unmerged.has_value());
  EXPECT_TRUE(curves(*unmerged));
  EXPECT_EQ(unmerged->points().size(), drawn.points().size());
  EXPECT_EQ(unmerged->fillRule(), gfx::FillRule::Winding);
  EXPECT_FALSE(textOutlinePath(engine.layout(oneRun("\xF0\x9F\x98\x80", kEmoji, 40), {200, 100}), false, false));
}

TEST(TextDrawing, ControlCharactersAndLineSeparatorsSplitGlyphRunsAndDrawNothing) {
  TextEngine engine;
  struct Case {
    std::string text;
    std::vector<std::string> runs;  // the text of each glyph run drawn
  };
  const Case cases[] = {
      {"ab", {"ab"}},
      {"a\tb", {"a", "b"}},
      {"a\xE2\x80\xA8" "b", {"a", "b"}},
      {"a\xE2\x80\xA8", {"a"}},
      {"a\xE2\x80\xA9" "b", {"a", "b"}},  // U+2029 PARAGRAPH SEPARATOR
      {"a\xC2\x85" "b", {"a", "b"}},      // U+0085 NEXT LINE
      {"h\xC3\xA9!", {"h\xC3\xA9!"}},
  };
  for (const Case& c : cases) {
    const ShapedTextBlock block = engine.layout(oneRun(c.text, kDejaVu, 20), {400, 200});
    SpyCanvas spy;
    drawShapedText(spy, block, gfx::Matrix());
    EXPECT_EQ(spy.runTexts, c.runs) << c.text;
    EXPECT_EQ(spy.paths.size(), c.runs.size()) << c.text;
  }
}

TEST(TextDrawing, TrimmedWhitespaceAtTheEndOfALineIsNotDrawable) {
  TextLine line;
  line.textStart = 0;
  line.textEnd = 6;  // "ab   \n" without the line feed's own rule
  line.hasTrailingWhitespace = true;
  line.trailingWhitespaceCount = 3;
  const std::string text = "abcdef";
  EXPECT_TRUE(isDrawableGlyph(text, &line, 2));
  EXPECT_FALSE(isDrawableGlyph(text, &line, 3));
  EXPECT_FALSE(isDrawableGlyph(text, &line, 5));
  line.trailingWhitespaceCount = 0;
  EXPECT_TRUE(isDrawableGlyph(text, &line, 5));
  line.trailingWhitespaceCount = 3;
  line.hasTrailingWhitespace = false;
  EXPECT_TRUE(isDrawableGlyph(text, &line, 5));
  EXPECT_FALSE(isDrawableGlyph(text, nullptr, 6));  // past the text
  // A lone E2 as the last byte is drawn: it is no line separator.
  EXPECT_TRUE(isDrawableGlyph("a\xE2", nullptr, 1));
}

}  // namespace
}  // namespace qor::text
