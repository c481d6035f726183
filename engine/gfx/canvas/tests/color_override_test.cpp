/*
 * Checks how drawings change on their way through ColorOverrideCanvas to its target, and which
 * shapes PathExtractor keeps. The colour test reads the draws back from a recording target. The
 * transform test uses a PathExtractor as the target instead, because its paths carry device
 * coordinates and so show which matrices were applied.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/canvas/color_override.h"
#include "engine/gfx/canvas/path_extractor.h"

namespace qor::gfx {
namespace {

// Records the colour and style of every draw that reaches it.
class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas() : Canvas(50, 50) {}
  struct Draw {
    ColorARGB color;
    Paint::Style style;
  };
  std::vector<Draw> draws;

 protected:
  void onDrawPaint(const Paint& p) override { draws.push_back({p.color().toARGB(), p.style()}); }
  // The rectangles drawn below are counted through this hook, so they have to arrive as paths.
  void onDrawPath(const Path&, const Paint& p) override { draws.push_back({p.color().toARGB(), p.style()}); }
};

constexpr ColorARGB kOrig = 0xff102030, kFill = 0xff444444, kStroke = 0xffff0000;

TEST(ColorOverrideCanvasTest, ReplacesColoursByStyle) {
  struct Case {
    Paint::Style style;
    // nullopt leaves the paint's own colour in place for that part.
    std::optional<ColorARGB> fill, stroke;
    // The draws expected, in order. StrokeAndFill with both colours takes two: the whole shape in
    // the fill colour, then the stroke alone over it, which the other order would cover.
    std::vector<std::pair<ColorARGB, Paint::Style>> want;
  } cases[] = {
      {Paint::Style::Fill, std::nullopt, kStroke, {{kOrig, Paint::Style::Fill}}},
      {Paint::Style::Fill, kFill, kStroke, {{kFill, Paint::Style::Fill}}},
      {Paint::Style::Stroke, kFill, std::nullopt, {{kOrig, Paint::Style::Stroke}}},
      {Paint::Style::Stroke, kFill, kStroke, {{kStroke, Paint::Style::Stroke}}},
      {Paint::Style::StrokeAndFill, kFill, kStroke, {{kFill, Paint::Style::StrokeAndFill}, {kStroke, Paint::Style::Stroke}}},
      {Paint::Style::StrokeAndFill, kFill, std::nullopt, {{kFill, Paint::Style::StrokeAndFill}}},
  };
  for (const auto& c : cases) {
    RecordingCanvas target;
    ColorOverrideCanvas canvas(target, c.fill, c.stroke);
    Paint p;
    p.setColor(kOrig);
    p.setStyle(c.style);
    canvas.drawRect({0, 0, 5, 5}, p);
    // Stops here on a mismatch, since the loop below indexes draws by the size of want.
    ASSERT_EQ(target.draws.size(), c.want.size()) << int(c.style);
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(target.draws[i].color, c.want[i].first);
      EXPECT_EQ(target.draws[i].style, c.want[i].second);
    }
  }
  // drawPaint never draws twice.
  RecordingCanvas target;
  ColorOverrideCanvas canvas(target, kFill, kStroke);
  Paint both;
  both.setStyle(Paint::Style::StrokeAndFill);
  canvas.drawPaint(both);
  EXPECT_EQ(target.draws.size(), 1u);
}

TEST(ColorOverrideCanvasTest, TransformsOfTheDrawingReachTheTargetOnTopOfItsOwn) {
  PathExtractor target;  // collects filled paths in its device space
  target.translate(100, 0);
  ColorOverrideCanvas canvas(target, kFill, std::nullopt);
  // The scale applies before the target's translation: x 1..2 becomes 2..4 and then 102..104, y
  // 1..2 becomes 3..6.
  canvas.scale(2, 3);
  canvas.drawRect({1, 1, 2, 2}, Paint());
  // Clears only the scale set through this canvas; the target's shift by 100 still holds, so x
  // 1..2 lands at 101..102.
  canvas.resetMatrix();
  canvas.drawRect({1, 1, 2, 2}, Paint());
  ASSERT_EQ(target.paths().size(), 2u);
  Rect r;
  ASSERT_TRUE(target.paths()[0].isRect(&r));
  EXPECT_EQ(r, (Rect{102, 3, 104, 6}));
  ASSERT_TRUE(target.paths()[1].isRect(&r));
  EXPECT_EQ(r, (Rect{101, 1, 102, 2}));
  // The target's own state is as it was.
  EXPECT_EQ(target.getTotalMatrix(), Matrix::translate(100, 0));
}

TEST(PathExtractorTest, CollectsFilledGeometryInDeviceSpace) {
  PathExtractor extractor;
  extractor.scale(2, 2);
  extractor.drawRect({1, 1, 3, 4}, Paint());
  Paint stroke;
  stroke.setStyle(Paint::Style::Stroke);
  // Neither this stroked rectangle nor the drawPaint after it adds a path, so the oval is at index
  // 1.
  extractor.drawRect({0, 0, 9, 9}, stroke);
  extractor.drawPaint(Paint());
  extractor.drawOval({0, 0, 1, 1}, Paint());
  ASSERT_EQ(extractor.paths().size(), 2u);
  Rect r;
  ASSERT_TRUE(extractor.paths()[0].isRect(&r));
  EXPECT_EQ(r, (Rect{2, 2, 6, 8}));
  EXPECT_EQ(extractor.paths()[1].bounds(), (Rect{0, 0, 2, 2}));
}

}  // namespace
}  // namespace qor::gfx
