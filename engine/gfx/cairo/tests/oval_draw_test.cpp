#include "engine/gfx/cairo/oval_draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string_view>

#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::gfx {
namespace {

// The same oval as a path that is not one oval alone (a second oval far off
// the canvas), which the canvas hands to Cairo's scan converter.
Path cairoDrawnOval(const Rect& r) {
  Path p;
  p.addOval(r);
  p.addOval({-5000, -5000, -4990, -4990});
  return p;
}

struct OvalDifference {
  int largest = 0;  // over the four channels
  int pixels = 0;   // pixels that differ
};

OvalDifference compareOvalPixels(Surface& a, Surface& b) {
  OvalDifference d;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const std::uint32_t pa = a.peekPixels().getPremulARGB(x, y), pb = b.peekPixels().getPremulARGB(x, y);
      for (int shift = 0; shift < 32; shift += 8) {
        d.largest = std::max(d.largest, std::abs(int((pa >> shift) & 0xff) - int((pb >> shift) & 0xff)));
      }
      d.pixels += pa != pb;
    }
  }
  return d;
}

// Draws with `setUp` on the canvas first, once through the oval path and
// once through Cairo's, and compares.
OvalDifference drawOvalBothWays(const std::function<void(Canvas&)>& setUp, const Paint& paint, const Rect& oval) {
  auto ours = Surface::makeRaster(120, 100), cairos = Surface::makeRaster(120, 100);
  setUp(*ours->getCanvas());
  setUp(*cairos->getCanvas());
  Path alone;
  alone.addOval(oval);
  ours->getCanvas()->drawPath(alone, paint);
  cairos->getCanvas()->drawPath(cairoDrawnOval(oval), paint);
  ours->getCanvas()->restoreToCount(1);
  cairos->getCanvas()->restoreToCount(1);
  return compareOvalPixels(*ours, *cairos);
}

Paint ovalPaint(bool stroke, float width = 0.0f) {
  Paint p(Color4f{0.2f, 0.4f, 0.8f, 1.0f});
  p.setAntiAlias(true);
  if (stroke) {
    p.setStyle(Paint::Style::Stroke);
    p.setStrokeWidth(width);
  }
  return p;
}

TEST(CairoOvalDrawTest, OvalsMatchCairosDrawUnderScaleAndTranslation) {
  const Rect oval{10.3f, 8.6f, 50.1f, 40.2f};
  // Solid paints go straight into the pixels, gradients through a mask.
  Paint gradient = ovalPaint(false);
  gradient.setShader(GradientShader::makeLinear({0, 0}, {60, 0}, std::vector<Color4f>{{1, 0, 0, 1}, {0, 0, 1, 1}}, {},
                                                TileMode::Clamp));
  Paint gradientStroke = gradient;
  gradientStroke.setStyle(Paint::Style::Stroke);
  gradientStroke.setStrokeWidth(2.5f);
  const struct {
    const char* name;
    Paint paint;
  } cases[] = {{"fill", ovalPaint(false)},
               {"stroke", ovalPaint(true, 2.5f)},
               {"gradient fill", gradient},
               {"gradient stroke", gradientStroke}};
  const struct {
    const char* name;
    std::function<void(Canvas&)> setUp;
    Rect oval;
  } placements[] = {
      {"scaled", [](Canvas& canvas) { canvas.translate(3.5f, 2.25f); canvas.scale(1.75f, 1.75f); }, oval},
      {"mirrored", [](Canvas& canvas) { canvas.translate(110.0f, 0.0f); canvas.scale(-1.5f, 1.5f); }, oval},
      {"in a layer", [](Canvas& canvas) { canvas.saveLayer(nullptr, nullptr); }, oval},
      // The largest oval drawn here: its edge crosses the canvas.
      {"large", [](Canvas&) {}, Rect{10.5f, -300.0f, 730.5f, 420.0f}},
  };
  for (const auto& place : placements) {
    for (const auto& c : cases) {
      // In a layer only the mask path applies.
      if (std::string_view(place.name) == "in a layer" && !c.paint.shader()) continue;
      const OvalDifference d = drawOvalBothWays(place.setUp, c.paint, place.oval);
      // Both antialias the same outline; they differ only by how finely each
      // follows the curve. A misplaced or mis-sized oval differs by whole
      // pixels.
      EXPECT_LE(d.largest, 40) << place.name << ", " << c.name;
      EXPECT_GT(d.pixels, 0) << place.name << ", " << c.name << ": the oval path was not taken";
    }
  }
}

TEST(CairoOvalDrawTest, OtherDrawsKeepCairosWay) {
  const Rect oval{20, 15, 80, 70};
  const struct {
    const char* name;
    std::function<void(Canvas&)> setUp;
    Paint paint;
  } cases[] = {
      {"rotated", [](Canvas& c) { c.rotate(10); }, ovalPaint(false)},
      {"clip off the pixel grid", [](Canvas& c) { c.clipRect({5.5f, 5, 100, 90}); }, ovalPaint(false)},
      {"clip by a path", [](Canvas& c) { c.clipRRect(RRect::makeRectXY({5, 5, 100, 90}, 8, 8)); }, ovalPaint(false)},
      {"inside a layer", [](Canvas& c) { c.saveLayer(nullptr, nullptr); }, ovalPaint(false)},
      {"stroke under uneven scale", [](Canvas& c) { c.scale(1.0f, 1.2f); }, ovalPaint(true, 3.0f)},
      {"aliased", [](Canvas&) {}, Paint(Color4f{1, 0, 0, 1})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drawOvalBothWays(c.setUp, c.paint, oval).pixels, 0) << c.name;
  }
  // A clip of whole pixels still lets the oval path draw, within it.
  auto ours = Surface::makeRaster(120, 100);
  ours->getCanvas()->clipRect({30, 20, 60, 50});
  Path alone;
  alone.addOval(oval);
  ours->getCanvas()->drawPath(alone, ovalPaint(false));
  EXPECT_EQ(ours->peekPixels().getPremulARGB(29, 40) >> 24, 0u);
  EXPECT_EQ(ours->peekPixels().getPremulARGB(45, 40) >> 24, 255u);
  EXPECT_EQ(ours->peekPixels().getPremulARGB(45, 50) >> 24, 0u);
  // An edge a hair off a whole pixel clips as the whole pixel does.
  auto nearly = Surface::makeRaster(120, 100);
  nearly->getCanvas()->translate(-0.7f, 0);
  nearly->getCanvas()->clipRect({4.7f, 0, 60.7f, 60});
  nearly->getCanvas()->drawCircle({15, 30}, 14, ovalPaint(false));
  EXPECT_EQ(nearly->peekPixels().getPremulARGB(3, 30) >> 24, 0u);
  EXPECT_EQ(nearly->peekPixels().getPremulARGB(4, 30) >> 24, 255u);
}

TEST(CairoOvalDrawTest, ClipsOfWholePixelsAreKnown) {
  auto s = Surface::makeRaster(50, 50);
  Canvas& c = *s->getCanvas();
  EXPECT_TRUE(c.isClipDeviceRect());
  c.save();
  c.translate(2, 3);
  c.clipRect({1, 1, 20, 20});
  EXPECT_TRUE(c.isClipDeviceRect());
  c.save();
  c.clipRect({1, 1, 10.5f, 10});
  EXPECT_FALSE(c.isClipDeviceRect());
  c.restore();
  EXPECT_TRUE(c.isClipDeviceRect());
  c.clipRect({4, 4, 8, 8}, ClipOp::Difference);
  EXPECT_FALSE(c.isClipDeviceRect());
  c.restore();
  EXPECT_TRUE(c.isClipDeviceRect());
  Path round;
  round.addOval({0, 0, 10, 10});
  c.clipPath(round);
  EXPECT_FALSE(c.isClipDeviceRect());
}

}  // namespace
}  // namespace qor::gfx
