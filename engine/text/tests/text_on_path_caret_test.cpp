// The caret and the character ink boxes of text set along a path.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <hb.h>

#include "engine/text/shaped_text_block.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/text/text_caret_info.h"
#include "engine/text/text_caret_on_path.h"
#include "engine/text/text_character_ink_boxes.h"
#include "engine/text/text_character_ink_boxes_on_path.h"
#include "engine/text/text_on_path_layout.h"
#include "engine/text/text_path_contours.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {
namespace {

using testing::kDejaVu;
using testing::oneRun;
using testing::TextEngine;

// "HHHH" at 20 px in one unwrapped line; character i is caret index i.
struct PathCaretText {
  PathCaretText() : block(engine.layout(oneRun("HHHH", kDejaVu, 20), {1000000, 100}, true)) {
    const ShapedRun& run = block.runs.front();
    advance = float(hb_font_get_glyph_h_advance(run.shapeData->font, run.glyphs.front())) *
              harfbuzz::glyphScaleOf(run);
  }
  std::vector<GlyphOnPath> place(const TextPathContours& path, const TextOnPathAlignment& alignment,
                                 TextOnPathStart& start) {
    std::vector<GlyphOnPath> placed;
    start = layoutGlyphsOnPath(block, path, alignment, [&](const GlyphOnPath& g) { placed.push_back(g); });
    return placed;
  }
  std::vector<LocalCharacterInkBox> boxes(const TextPathContours& path, const TextOnPathAlignment& alignment,
                                          const glm::mat4& transform = glm::mat4(1.0f)) {
    return characterInkBoxesOnPath(block, path, alignment, block.caretPositions, 0, 4, transform);
  }
  TextEngine engine;
  ShapedTextBlock block;
  float advance = 0.0f;
};

TEST(TextOnPathInkBoxes, FollowThePathAndItsOffset) {
  PathCaretText text;
  const auto line = buildTextOnPathContours("M 0,0 L 400,0", false, 400, 50);
  ASSERT_TRUE(line);
  TextOnPathStart start;
  text.place(*line, {}, start);

  // On a straight path at y = 0 every box is the straight one moved so that
  // the text starts at the path's start and its baseline lies on the path.
  const std::vector<LocalCharacterInkBox> straight = characterInkBoxes(text.block, text.block.caretPositions, 0, 4);
  const std::vector<LocalCharacterInkBox> atStart = text.boxes(*line, {});
  const std::vector<LocalCharacterInkBox> quarter = text.boxes(*line, {0.25f, 0.0f, 0.0f});
  ASSERT_EQ(atStart.size(), 4u);
  ASSERT_EQ(quarter.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(straight[i].hasInk && atStart[i].hasInk && quarter[i].hasInk) << i;
    EXPECT_NEAR(atStart[i].x0, straight[i].x0 - start.firstGlyphX, 0.01f) << i;
    EXPECT_NEAR(atStart[i].x1, straight[i].x1 - start.firstGlyphX, 0.01f) << i;
    EXPECT_NEAR(atStart[i].y0, straight[i].y0 - start.baselineY, 0.01f) << i;
    EXPECT_NEAR(atStart[i].y1, straight[i].y1 - start.baselineY, 0.01f) << i;
    EXPECT_NEAR(atStart[i].baselineY, 0.0f, 0.01f) << i;
    // The offset moves the boxes a quarter of the path along it.
    EXPECT_NEAR(quarter[i].x0, atStart[i].x0 + 100.0f, 0.01f) << i;
    EXPECT_NEAR(quarter[i].y0, atStart[i].y0, 0.01f) << i;
  }

  // A transform maps the boxes and their baseline.
  const std::vector<LocalCharacterInkBox> moved =
      text.boxes(*line, {}, glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, 7.0f, 0.0f)));
  EXPECT_NEAR(moved[1].x0, atStart[1].x0 + 5.0f, 0.01f);
  EXPECT_NEAR(moved[1].y1, atStart[1].y1 + 7.0f, 0.01f);
  EXPECT_NEAR(moved[1].baselineY, 7.0f, 0.01f);
}

TEST(TextOnPathInkBoxes, TurnWithThePathAndStopWhereItEnds) {
  PathCaretText text;
  const auto across = buildTextOnPathContours("M 0,0 L 400,0", false, 400, 50);
  const auto down = buildTextOnPathContours("M 0,0 L 0,1", false, 1, 400);
  ASSERT_TRUE(across && down);
  const std::vector<LocalCharacterInkBox> flat = text.boxes(*across, {});
  const std::vector<LocalCharacterInkBox> turned = text.boxes(*down, {});
  // Downwards the glyphs lie on their side: width and height swap.
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(turned[i].hasInk) << i;
    EXPECT_NEAR(turned[i].x1 - turned[i].x0, flat[i].y1 - flat[i].y0, 0.01f) << i;
    EXPECT_NEAR(turned[i].y1 - turned[i].y0, flat[i].x1 - flat[i].x0, 0.01f) << i;
    EXPECT_NEAR(turned[i].y0, flat[i].x0, 0.01f) << i;
  }
  // A path 2.6 glyphs long keeps the three glyphs whose centres lie on it.
  const auto shortLine = buildTextOnPathContours("M 0,0 L 1,0", false, text.advance * 2.6f, 10);
  ASSERT_TRUE(shortLine);
  const std::vector<LocalCharacterInkBox> cut = text.boxes(*shortLine, {});
  EXPECT_TRUE(cut[0].hasInk && cut[1].hasInk && cut[2].hasInk);
  EXPECT_FALSE(cut[3].hasInk);
  EXPECT_TRUE(characterInkBoxesOnPath(text.block, *shortLine, {}, text.block.caretPositions, 2, 2,
                                      glm::mat4(1.0f)).empty());
}

TEST(TextOnPathCaret, StandsAtThePlacedGlyphsEdge) {
  PathCaretText text;
  struct Case {
    const char* path;
    float width, height;
    float offset;
  };
  const Case cases[] = {
      {"M 0,0 L 400,0", 400, 50, 0.0f},
      {"M 0,0 L 400,0", 400, 50, 0.25f},
      {"M 0,0 L 0,1", 1, 400, 0.1f},
  };
  for (const Case& c : cases) {
    const auto path = buildTextOnPathContours(c.path, false, c.width, c.height);
    ASSERT_TRUE(path) << c.path;
    TextOnPathStart start;
    const std::vector<GlyphOnPath> placed = text.place(*path, {c.offset, 0.0f, 0.0f}, start);
    ASSERT_EQ(placed.size(), 4u);
    for (std::int32_t i = 0; i <= 4; ++i) {
      const CaretInfo caret = getCaretInfo(text.block, i, CaretIndexMode::CaretIndex);
      const auto segment = caretOnPath(caret, *path, c.offset, start);
      ASSERT_TRUE(segment) << c.path << " " << i;
      // Before glyph i: its leading edge; at the end: the last glyph's
      // trailing edge. The caret crosses the path at the baseline.
      const GlyphOnPath& glyph = placed[static_cast<std::size_t>(std::min(i, 3))];
      const float side = i < 4 ? -0.5f : 0.5f;
      const glm::vec2 edge = glyph.position + glyph.tangent * (side * glyph.advance);
      const glm::vec2 normal{-glyph.tangent.y, glyph.tangent.x};
      const glm::vec2 baselineAtBottom = segment->bottom - normal * (-glyph.descent);
      EXPECT_NEAR(baselineAtBottom.x, edge.x, 0.01f) << c.path << " " << i;
      EXPECT_NEAR(baselineAtBottom.y, edge.y, 0.01f) << c.path << " " << i;
      // It runs across the path, as long as the straight caret.
      const glm::vec2 span = segment->bottom - segment->top;
      EXPECT_NEAR(span.x * glyph.tangent.x + span.y * glyph.tangent.y, 0.0f, 0.01f);
      EXPECT_NEAR(std::hypot(span.x, span.y), caret.topY - caret.bottomY, 0.01f);
    }
  }
  // On a path shorter than the text the caret past its end stands at the
  // path's end, not at its start.
  const float shortLength = text.advance * 2.6f;
  const auto shortLine = buildTextOnPathContours("M 0,0 L 1,0", false, shortLength, 10);
  ASSERT_TRUE(shortLine);
  TextOnPathStart shortStart;
  text.place(*shortLine, {}, shortStart);
  const auto end = caretOnPath(getCaretInfo(text.block, 4, CaretIndexMode::CaretIndex), *shortLine, 0.0f, shortStart);
  ASSERT_TRUE(end);
  EXPECT_NEAR(end->bottom.x, shortLength, 0.01f);

  // Without a path with a length the straight caret stays.
  const CaretInfo caret = getCaretInfo(text.block, 1, CaretIndexMode::CaretIndex);
  EXPECT_FALSE(caretOnPath(caret, TextPathContours{}, 0.0f, TextOnPathStart{}));
}

}  // namespace
}  // namespace qor::text
