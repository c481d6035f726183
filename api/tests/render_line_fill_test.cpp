// A line whose fill is a gradient paints its stroke with the gradient and
// has no fill area; solid fills and other shapes keep their fill and colour
// stroke. A line refuses a stroke off its centre, so it keeps that look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "api/tests/scene_frame_fixture.h"
#include "engine/render/block_drawing.h"
#include "engine/types/appearance.h"

namespace qor::testing {
namespace {

class RenderLineFillTest : public FacadeTest {};

TEST_F(RenderLineFillTest, ALineWithAGradientFillStrokesWithTheGradient) {
  struct Case {
    const char* name;
    const char* shape;
    const char* fill;
    types::StrokePosition position;
    bool positionTaken;
    bool strokeTakesShader;
    int fills;  // paths drawn filled (solid colours skip a line, which has no area)
  };
  const std::vector<Case> cases = {
      {"gradient line", "line", "gradient/linear", types::StrokePosition::Center, true, true, 0},
      {"solid line", "line", "color", types::StrokePosition::Center, true, false, 0},
      {"gradient line, inner stroke", "line", "gradient/linear", types::StrokePosition::Inner, false, true, 0},
      {"gradient rectangle", "rect", "gradient/linear", types::StrokePosition::Center, true, false, 1},
      {"gradient rectangle, inner stroke", "rect", "gradient/linear", types::StrokePosition::Inner, true, false, 1},
  };
  for (const Case& c : cases) {
    const auto [sceneBlock, page] = createSceneWithPage(100.0f, 80.0f);
    const Block block = qor().create("graphic").value();
    ASSERT_TRUE(qor().setShape(block, qor().createShape(c.shape).value()).hasValue());
    ASSERT_TRUE(qor().setFill(block, qor().createFill(c.fill).value()).hasValue());
    ASSERT_TRUE(qor().setPositionX(block, 10.0f).hasValue());
    ASSERT_TRUE(qor().setPositionY(block, 10.0f).hasValue());
    ASSERT_TRUE(qor().setWidth(block, 60.0f).hasValue());
    ASSERT_TRUE(qor().setHeight(block, 20.0f).hasValue());
    ASSERT_TRUE(qor().setStrokeEnabled(block, true).hasValue());
    ASSERT_TRUE(qor().setStrokeWidth(block, 4.0f).hasValue());
    ASSERT_EQ(qor().setStrokePosition(block, c.position).hasValue(), c.positionTaken) << c.name;
    ASSERT_TRUE(qor().appendChild(page, block).hasValue());
    qor().update();
    FrameSpyCanvas canvas(100, 80);
    render::BlockDrawOptions options;
    options.exporting = true;
    render::drawBlockTree(services(), canvas, toEntity(block), options);
    int shadedStrokes = 0;
    int strokes = 0;
    int fills = 0;
    for (const FrameDraw& d : canvas.draws) {
      const bool stroke = d.paint.style() == gfx::Paint::Style::Stroke;
      strokes += stroke ? 1 : 0;
      fills += stroke ? 0 : 1;
      shadedStrokes += stroke && d.paint.shader() != nullptr ? 1 : 0;
    }
    EXPECT_EQ(strokes, 1) << c.name;
    EXPECT_EQ(shadedStrokes, c.strokeTakesShader ? 1 : 0) << c.name;
    EXPECT_EQ(fills, c.fills) << c.name;
    (void)sceneBlock;
  }
}

}  // namespace
}  // namespace qor::testing
