#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <hb.h>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/pathops/contour_measure.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/text/text_on_path_drawing.h"
#include "engine/text/text_on_path_layout.h"
#include "engine/text/text_path_contours.h"
#include "engine/text/text_run_segments.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {
namespace {

using testing::kDejaVu;
using testing::oneRun;
using testing::TextEngine;

TextShapingRequest blackHs() {
  TextShapingRequest request = oneRun("HHHH", kDejaVu, 20);
  request.runs[0].style.color = types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
  return request;
}

// "HHHH" at 20 px in one unwrapped line: four glyphs of one advance each.
struct PathText {
  PathText() : block(engine.layout(blackHs(), {1000000, 100}, true)) {
    const ShapedRun& run = block.runs.front();
    advance = float(hb_font_get_glyph_h_advance(run.shapeData->font, run.glyphs.front())) *
              harfbuzz::glyphScaleOf(run);
  }
  std::vector<GlyphOnPath> place(const TextPathContours& path, const TextOnPathAlignment& alignment,
                                 TextOnPathStart* start = nullptr) {
    std::vector<GlyphOnPath> placed;
    const TextOnPathStart laidOut =
        layoutGlyphsOnPath(block, path, alignment, [&](const GlyphOnPath& g) { placed.push_back(g); });
    if (start != nullptr) *start = laidOut;
    return placed;
  }
  TextEngine engine;
  ShapedTextBlock block;
  float advance = 0.0f;
};

TEST(TextOnPath, PathsAreFittedToTheFrameAndMeasured) {
  // A flat line keeps its vertical scale and only moves to y = 0.
  const auto line = buildTextOnPathContours("M 10,30 L 110,30", false, 200, 50);
  ASSERT_TRUE(line);
  EXPECT_FLOAT_EQ(line->totalLength, 200.0f);
  const auto end = pointOnPathAt(*line, 199.0f);
  ASSERT_TRUE(end);
  EXPECT_NEAR(end->position.x, 199.0f, 1e-3f);
  EXPECT_NEAR(end->position.y, 0.0f, 1e-3f);
  EXPECT_EQ(gfx::Matrix::scale(2, 1) * gfx::Matrix::translate(-10, -30), makePathFitMatrix("M 10,30 L 110,30", 200, 50));

  // A closed square of 100 fitted to 100 x 100: distances wrap round.
  const auto square = buildTextOnPathContours("M0 0 H100 V100 H0 Z", false, 100, 100);
  ASSERT_TRUE(square);
  EXPECT_NEAR(square->totalLength, 400.0f, 1e-3f);
  struct Case {
    float distance;
    glm::vec2 position;
    glm::vec2 tangent;
  };
  const Case cases[] = {{50, {50, 0}, {1, 0}},     {150, {100, 50}, {0, 1}},  {450, {50, 0}, {1, 0}},
                        {-50, {0, 50}, {0, -1}},   {250, {50, 100}, {-1, 0}}};
  for (const Case& c : cases) {
    const auto point = pointOnPathAt(*square, c.distance);
    ASSERT_TRUE(point) << c.distance;
    EXPECT_NEAR(point->position.x, c.position.x, 1e-3f) << c.distance;
    EXPECT_NEAR(point->position.y, c.position.y, 1e-3f) << c.distance;
    EXPECT_NEAR(point->tangent.x, c.tangent.x, 1e-3f) << c.distance;
    EXPECT_NEAR(point->tangent.y, c.tangent.y, 1e-3f) << c.distance;
  }

  // Nothing to measure.
  for (const char* data : {"", "M 5 5", "not a path", "M 0 0 L 0 0"}) {
    EXPECT_FALSE(buildTextOnPathContours(data, false, 100, 100)) << data;
  }
  EXPECT_TRUE(makePathFitMatrix("not a path", 100, 100).isIdentity());
}

TEST(TextOnPath, GlyphsAreCentredAlongThePathByOffsetAndAlignment) {
  PathText text;
  ASSERT_GT(text.advance, 5.0f);
  const float width = 4 * text.advance;
  const auto line = buildTextOnPathContours("M 0,0 L 200,0", false, 200, 50);
  ASSERT_TRUE(line);
  struct Case {
    TextOnPathAlignment alignment;
    float firstCentre;  // along the line
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, text.advance / 2},
      {{0.0f, 0.5f, 0.0f}, (200 - width) / 2 + text.advance / 2},
      {{0.0f, 1.0f, 0.0f}, 200 - width + text.advance / 2},
      {{0.25f, 0.0f, 0.0f}, 50 + text.advance / 2},
  };
  for (const Case& c : cases) {
    TextOnPathStart start;
    const auto placed = text.place(*line, c.alignment, &start);
    ASSERT_EQ(placed.size(), 4u);
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_NEAR(placed[i].position.x, c.firstCentre + float(i) * text.advance, 1e-2f) << c.alignment.horizontal;
      EXPECT_NEAR(placed[i].position.y, 0.0f, 1e-3f);
      EXPECT_NEAR(placed[i].tangent.x, 1.0f, 1e-4f);
      EXPECT_EQ(placed[i].cluster, std::uint32_t(i));
      EXPECT_FLOAT_EQ(placed[i].advance, text.advance);
    }
    EXPECT_NEAR(start.startDistance, c.alignment.horizontal * (200 - width), 1e-2f);
  }

  // Flipped: the same line walked from its end, the glyphs facing the
  // other way.
  const auto flipped = buildTextOnPathContours("M 0,0 L 200,0", true, 200, 50);
  ASSERT_TRUE(flipped);
  const auto back = text.place(*flipped, {});
  ASSERT_EQ(back.size(), 4u);
  EXPECT_NEAR(back[0].position.x, 200 - text.advance / 2, 1e-2f);
  EXPECT_NEAR(back[3].position.x, 200 - 3.5f * text.advance, 1e-2f);
  EXPECT_NEAR(back[0].tangent.x, -1.0f, 1e-4f);
}

TEST(TextOnPath, TextLongerThanThePathIsCutAndOffsetTextWrapsRound) {
  PathText text;
  // A path 2.6 glyphs long: the glyphs whose centres lie on it.
  const float length = 2.6f * text.advance;
  const auto shortLine = buildTextOnPathContours("M 0,0 L 1,0", false, length, 10);
  ASSERT_TRUE(shortLine);
  EXPECT_EQ(text.place(*shortLine, {}).size(), 3u);
  // Centred, the text starts before the path's start: the first glyph wraps
  // round to its end.
  const auto centred = text.place(*shortLine, {0.0f, 0.5f, 0.0f});
  ASSERT_EQ(centred.size(), 3u);
  EXPECT_NEAR(centred[0].position.x, length - 0.2f * text.advance, 1e-2f);
  EXPECT_NEAR(centred[1].position.x, 0.8f * text.advance, 1e-2f);

  // A closed square of 400: offset 0.75 starts the text 300 along, the
  // glyphs past 400 continue from the start.
  const auto square = buildTextOnPathContours("M0 0 H100 V100 H0 Z", false, 100, 100);
  ASSERT_TRUE(square);
  PathText wide;
  const auto placed = wide.place(*square, {0.75f, 0.0f, 0.0f});
  ASSERT_EQ(placed.size(), 4u);
  for (const GlyphOnPath& g : placed) {
    const float centre = 300 + float(g.cluster) * wide.advance + wide.advance / 2;
    if (centre < 400) {
      EXPECT_NEAR(g.position.x, 0.0f, 1e-2f);  // going up the left side
      EXPECT_NEAR(g.position.y, 400 - centre, 1e-2f);
    } else {
      EXPECT_NEAR(g.position.x, centre - 400, 1e-2f);  // along the top again
      EXPECT_NEAR(g.position.y, 0.0f, 1e-2f);
    }
  }
}

TEST(TextOnPath, VerticalAlignmentShiftsTheTextAcrossThePath) {
  PathText text;
  const ShapedRun& run = text.block.runs.front();
  const auto line = buildTextOnPathContours("M 0,0 L 200,0", false, 200, 50);
  ASSERT_TRUE(line);
  const struct {
    float vertical;
    float shift;
  } cases[] = {{0.0f, 0.0f}, {1.0f, run.ascender + run.descender}, {0.5f, (run.ascender + run.descender) / 2}};
  for (const auto& c : cases) {
    TextOnPathStart start;
    const auto placed = text.place(*line, {0.0f, 0.0f, c.vertical}, &start);
    ASSERT_FALSE(placed.empty());
    EXPECT_NEAR(placed.front().baselineShift, c.shift, 1e-3f) << c.vertical;
    EXPECT_NEAR(start.baselineShift, c.shift, 1e-3f) << c.vertical;
  }
  // One quadrilateral per placed glyph, from ascent to descent.
  const gfx::Path outline = textOnPathOutline(text.block, *line, {});
  const gfx::Rect bounds = outline.bounds();
  EXPECT_NEAR(bounds.top, -run.ascender, 1e-3f);
  EXPECT_NEAR(bounds.bottom, -run.descender, 1e-3f);
  EXPECT_NEAR(bounds.right - bounds.left, 4 * text.advance, 1e-2f);
  EXPECT_EQ(std::count(outline.verbs().begin(), outline.verbs().end(), gfx::PathVerb::Close), 4);
}

TEST(TextOnPath, GlyphInkFollowsAVerticalPath) {
  PathText text;
  // Down the line x = 30: the glyphs stand turned a quarter, their ink
  // a narrow column around it.
  const auto line = buildTextOnPathContours("M 0,0 L 0,1", false, 1, 150);
  ASSERT_TRUE(line);
  auto surface = gfx::Surface::makeRaster(100, 200);
  gfx::Canvas& canvas = *surface->getCanvas();
  canvas.translate(30, 10);
  drawTextOnPath(canvas, text.block, *line, {}, nullptr);
  const gfx::Rect ink = testing::coveredPixelBounds(surface->peekPixels());
  // The last inked column and row.
  const float right = ink.right - 1, bottom = ink.bottom - 1;
  ASSERT_GE(right, ink.left);
  EXPECT_GE(ink.left, 30 - 20);
  EXPECT_LE(right, 30 + 20);
  EXPECT_GT(bottom - ink.top, 3 * text.advance);
  EXPECT_LT(bottom, 10 + 4 * text.advance + 2);
}

TEST(TextOnPath, SegmentsDrawTheirGlyphsWithTheirLooks) {
  PathText text;
  // Along the line y = 0 from x = 0: glyphs 0 and 1 under one half-clear
  // swipe block just below their baseline, glyph 2 plain, glyph 3 in no
  // segment.
  const auto line = buildTextOnPathContours("M 0,0 L 1,0", false, 200, 1);
  ASSERT_TRUE(line);
  int asked = 0;
  const TextRunSegmentSource source = [&](const TextLine&, const ShapedRun& run, glm::vec2 origin) {
    ++asked;
    TextSegmentLook swiped;
    swiped.swipe = TextSegmentLook::Swipe{
        gfx::Rect{origin.x, origin.y + 1.0f, origin.x + run.positions.at(2).x, origin.y + 4.0f},
        gfx::Color4f{0.0f, 0.0f, 1.0f, 0.5f}};
    return std::vector<TextRunSegment>{{0, 2, swiped, false}, {2, 3, {}, false}};
  };
  auto surface = gfx::Surface::makeRaster(200, 60);
  gfx::Canvas& canvas = *surface->getCanvas();
  canvas.translate(10, 40);
  drawTextOnPath(canvas, text.block, *line, {}, nullptr, source);
  EXPECT_EQ(asked, 1);
  const gfx::Pixmap pixels = surface->peekPixels();
  const auto columnAlpha = [&](float left, float right, int top, int bottom) {
    float most = 0.0f;
    for (int y = top; y < bottom; ++y) {
      for (int x = int(left); x < int(right); ++x) most = std::max(most, pixels.getColor(x, y).a);
    }
    return most;
  };
  const float a = text.advance;
  EXPECT_GT(columnAlpha(10 + 2 * a + 1, 10 + 3 * a - 1, 0, 40), 0.9f);
  EXPECT_EQ(columnAlpha(10 + 3 * a + 1, 10 + 4 * a - 1, 0, 60), 0.0f);
  // The swipe block lies once over both glyphs: no gap and no double
  // layer where the glyphs meet.
  for (int x = 12; x < int(10 + 2 * a) - 1; ++x) {
    EXPECT_NEAR(pixels.getColor(x, 42).a, 0.5f, 0.03f) << x;
  }
  EXPECT_EQ(columnAlpha(10 + 2 * a + 1, 10 + 3 * a - 1, 41, 45), 0.0f);
}

// Counts the images drawn and where their boxes land on the canvas.
class ImageSpy final : public gfx::Canvas {
 public:
  ImageSpy() : gfx::Canvas(200, 200) {}
  std::vector<gfx::Rect> images;

 protected:
  void onDrawImageRect(const std::shared_ptr<const gfx::Image>&, const gfx::Rect&, const gfx::Rect& dst,
                       const gfx::SamplingOptions&, const gfx::Paint*) override {
    images.push_back(getTotalMatrix().mapRect(dst.sorted()));
  }
};

TEST(TextOnPath, ColourGlyphsShowTheirImagesAlongThePath) {
  TextEngine engine;
  const ShapedTextBlock block = engine.layout(oneRun("\xF0\x9F\x98\x80\xF0\x9F\x98\x80", testing::kEmoji, 20),
                                              {1000000, 100}, true);
  // Down a vertical line: both images, one below the other.
  const auto line = buildTextOnPathContours("M 0,0 L 0,1", false, 1, 150);
  ASSERT_TRUE(line);
  ImageSpy spy;
  drawTextOnPath(spy, block, *line, {}, nullptr);
  ASSERT_EQ(spy.images.size(), 2u);
  EXPECT_GT(spy.images[1].top, spy.images[0].top + 10.0f);
  EXPECT_NEAR(spy.images[0].left, spy.images[1].left, 1e-3f);
}

}  // namespace
}  // namespace qor::text
