#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "engine/gfx/core/blend_mode.h"
#include "engine/gfx/shaders/color.h"
#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/shaders/image.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::gfx {
namespace {

const Color4f kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1};

// A premultiplied pixel as bytes a, r, g, b.
struct Px {
  int a, r, g, b;
};
Px px(Surface& s, int x, int y) {
  const std::uint32_t w = s.peekPixels().getPremulARGB(x, y);
  return {int(w >> 24), int((w >> 16) & 0xff), int((w >> 8) & 0xff), int(w & 0xff)};
}
void expectPx(Surface& s, int x, int y, Px want, int tolerance = 0) {
  const Px got = px(s, x, y);
  EXPECT_NEAR(got.a, want.a, tolerance) << "alpha at " << x << "," << y;
  EXPECT_NEAR(got.r, want.r, tolerance) << "red at " << x << "," << y;
  EXPECT_NEAR(got.g, want.g, tolerance) << "green at " << x << "," << y;
  EXPECT_NEAR(got.b, want.b, tolerance) << "blue at " << x << "," << y;
}

// True when every pixel of the surface is fully covered or untouched.
bool noPartialAlpha(Surface& s) {
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const int a = px(s, x, y).a;
      if (a != 0 && a != 255) return false;
    }
  return true;
}

TEST(CairoCanvasTest, AntialiasingIsOffUnlessAskedFor) {
  auto s = Surface::makeRaster(8, 8);
  Paint p(kRed);
  s->getCanvas()->drawCircle({4, 4}, 2.7f, p);
  EXPECT_TRUE(noPartialAlpha(*s));
  expectPx(*s, 4, 4, {255, 255, 0, 0});
  p.setAntiAlias(true);
  auto t = Surface::makeRaster(8, 8);
  t->getCanvas()->drawCircle({4, 4}, 2.7f, p);
  EXPECT_FALSE(noPartialAlpha(*t));
  expectPx(*t, 4, 4, {255, 255, 0, 0});
  // Without antialiasing pixel centres decide: [0.4, 2.6) covers centres 0.5 to 2.5.
  auto u = Surface::makeRaster(4, 1);
  u->getCanvas()->drawRect({0.4f, 0, 2.6f, 1}, Paint(kRed));
  EXPECT_EQ(px(*u, 0, 0).a, 255);
  EXPECT_EQ(px(*u, 2, 0).a, 255);
  EXPECT_EQ(px(*u, 3, 0).a, 0);
}

TEST(CairoCanvasTest, ZeroWidthStrokesAreOneDevicePixel) {
  auto s = Surface::makeRaster(40, 40);
  Canvas* c = s->getCanvas();
  c->scale(8, 8);
  Paint p(kRed);
  p.setStyle(Paint::Style::Stroke);
  p.setStrokeWidth(0);
  c->drawLine({1, 2.5f}, {4, 2.5f}, p);  // device row 20
  int rows = 0;
  for (int y = 0; y < 40; ++y) rows += px(*s, 20, y).a == 255;
  EXPECT_EQ(rows, 1);
  // A width-1 stroke scales with the matrix: eight device rows.
  p.setStrokeWidth(1);
  auto t = Surface::makeRaster(40, 40);
  t->getCanvas()->scale(8, 8);
  t->getCanvas()->drawLine({1, 2.5f}, {4, 2.5f}, p);
  rows = 0;
  for (int y = 0; y < 40; ++y) rows += px(*t, 20, y).a == 255;
  EXPECT_EQ(rows, 8);
}

TEST(CairoCanvasTest, BlendersChangeOnlyCoveredPixels) {
  struct Case {
    const char* name;
    std::shared_ptr<const Blender> blender;
    Px inside;
  } cases[] = {
      {"SrcIn", Blender::mode(BlendMode::SrcIn), {255, 255, 0, 0}},
      {"DstIn", Blender::mode(BlendMode::DstIn), {255, 0, 0, 255}},
      {"SrcOut", Blender::mode(BlendMode::SrcOut), {0, 0, 0, 0}},
      {"Src", Blender::mode(BlendMode::Src), {255, 255, 0, 0}},
      {"Multiply", Blender::mode(BlendMode::Multiply), {255, 0, 0, 0}},
      {"Modulate", Blender::mode(BlendMode::Modulate), {255, 0, 0, 0}},
      {"Subtract", Blender::custom(CustomBlendMode::Subtract), {255, 0, 0, 255}},
      {"LinearDodge", Blender::custom(CustomBlendMode::LinearDodge), {255, 255, 0, 255}},
      {"Mask", Blender::mask(), {255, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    auto s = Surface::makeRaster(6, 6);
    s->getCanvas()->clear(kBlue);
    Paint p(kRed);
    p.setBlender(c.blender);
    s->getCanvas()->drawRect({2, 2, 4, 4}, p);
    expectPx(*s, 3, 3, c.inside, 1);
    SCOPED_TRACE(c.name);
    expectPx(*s, 0, 0, {255, 0, 0, 255});
    expectPx(*s, 5, 3, {255, 0, 0, 255});
  }
  // With antialiasing, an edge pixel is the coverage-weighted mix.
  auto s = Surface::makeRaster(4, 1);
  s->getCanvas()->clear(kBlue);
  Paint p(kRed);
  p.setAntiAlias(true);
  p.setBlendMode(BlendMode::SrcIn);
  s->getCanvas()->drawRect({0, 0, 1.5f, 1}, p);
  expectPx(*s, 1, 0, {255, 128, 0, 128}, 2);
  expectPx(*s, 2, 0, {255, 0, 0, 255});
}

TEST(CairoCanvasTest, GradientsInterpolateUnpremultiplied) {
  auto s = Surface::makeRaster(101, 1);
  const Color4f colors[] = {{1, 0, 0, 0}, {1, 0, 0, 1}};  // transparent red to red
  Paint p;
  p.setShader(GradientShader::makeLinear({0.5f, 0}, {100.5f, 0}, colors, {}, TileMode::Clamp));
  s->getCanvas()->drawPaint(p);
  // Halfway: red at half alpha (premultiplied 128, 128), not a darkened mix.
  expectPx(*s, 50, 0, {128, 128, 0, 0}, 1);
  expectPx(*s, 0, 0, {0, 0, 0, 0}, 1);
  expectPx(*s, 100, 0, {255, 255, 0, 0}, 1);
  // Stops at 0.2 and 0.8 get end stops in their colours.
  auto g = GradientShader::makeLinear({0, 0}, {100, 0}, std::vector<Color4f>{kRed, kBlue}, std::vector<float>{0.2f, 0.8f},
                                      TileMode::Clamp);
  const auto* grad = dynamic_cast<const GradientShader*>(g.get());
  ASSERT_TRUE(grad);
  EXPECT_EQ(grad->positions(), (std::vector<float>{0, 0.2f, 0.8f, 1}));
  EXPECT_EQ(grad->colorAt({10, 0}), kRed);
  EXPECT_EQ(grad->colorAt({90, 0}), kBlue);
  // A single stop at 0 gives positions 0, 0, 1... as a colour shader.
  EXPECT_TRUE(GradientShader::makeLinear({0, 0}, {1, 0}, std::vector<Color4f>{kRed}, {}, TileMode::Clamp)->asSolidColor());
  EXPECT_EQ(GradientShader::makeLinear({0, 0}, {1, 0}, std::vector<Color4f>{}, {}, TileMode::Clamp), nullptr);
  // Degenerate: clamp gives the last colour.
  EXPECT_EQ(*GradientShader::makeLinear({3, 3}, {3, 3}, std::vector<Color4f>{kRed, kBlue}, {}, TileMode::Clamp)->asSolidColor(),
            kBlue);
}

TEST(CairoCanvasTest, SweepAndRadialGradients) {
  const std::vector<Color4f> colors{kRed, kBlue};
  auto radial = GradientShader::makeRadial({0, 0}, 10, colors, {}, TileMode::Clamp);
  EXPECT_EQ(radial->colorAt({0, 0}), kRed);
  EXPECT_EQ(radial->colorAt({20, 0}), kBlue);
  auto sweep = GradientShader::makeSweep({0, 0}, 0, 360, colors, {}, TileMode::Clamp);
  const Color4f quarter = sweep->colorAt({0, 5});  // 90 degrees clockwise on screen
  EXPECT_NEAR(quarter.r, 0.75f, 1e-3);
  EXPECT_NEAR(quarter.b, 0.25f, 1e-3);
  auto mirror = GradientShader::makeLinear({0, 0}, {10, 0}, colors, {}, TileMode::Mirror);
  EXPECT_NEAR(mirror->colorAt({15, 0}).b, 0.5f, 1e-3);
  auto decal = GradientShader::makeLinear({0, 0}, {10, 0}, colors, {}, TileMode::Decal);
  EXPECT_EQ(decal->colorAt({15, 0}), Color4f{});
}

TEST(CairoCanvasTest, DrawnGradientsMatchTheirShaders) {
  // Opaque stops take Cairo's own gradients; translucent ones the shader
  // evaluation. Both must give the shader's colours.
  const std::vector<Color4f> opaque{kRed, kBlue, Color4f{0, 1, 0, 1}};
  const std::vector<Color4f> translucent{Color4f{1, 0, 0, 0.2f}, kBlue};
  const Matrix local = Matrix::rotate(20);
  const std::shared_ptr<const Shader> shaders[] = {
      GradientShader::makeLinear({2, 3}, {30, 20}, opaque, std::vector<float>{0, 0.3f, 1}, TileMode::Clamp, local),
      GradientShader::makeRadial({16, 16}, 9, opaque, {}, TileMode::Mirror),
      GradientShader::makeLinear({0, 0}, {10, 0}, opaque, {}, TileMode::Repeat),
      GradientShader::makeLinear({2, 3}, {30, 20}, translucent, {}, TileMode::Clamp),
  };
  for (const auto& shader : shaders) {
    auto s = Surface::makeRaster(32, 32);
    s->getCanvas()->translate(1, 2);
    Paint p;
    p.setShader(shader);
    s->getCanvas()->drawRect({-1, -2, 31, 30}, p);
    for (int y = 0; y < 32; y += 3)
      for (int x = 0; x < 32; x += 3) {
        const std::uint32_t want = shader->colorAt({x + 0.5f - 1, y + 0.5f - 2}).toARGB();
        expectPx(*s, x, y, {int(want >> 24), int((want >> 16) & 0xff), int((want >> 8) & 0xff), int(want & 0xff)}, 2);
      }
  }
}

TEST(CairoCanvasTest, PatternFillsLandWhereDrawnInLayersAndClips) {
  // Pattern sources are drawn through a coverage mask of their own; in a
  // layer (a surface offset from the canvas) and under a clip the pixels
  // must still be the shader's, inside the shape and the clip only.
  enum class Setting { Plain, Layer, Clip };
  const std::vector<Color4f> colors{kRed, kBlue};
  for (const Setting setting : {Setting::Plain, Setting::Layer, Setting::Clip}) {
    SCOPED_TRACE(int(setting));
    auto s = Surface::makeRaster(32, 32);
    Canvas* c = s->getCanvas();
    c->clear(kWhite);
    const Rect bounds{8, 8, 28, 28};
    if (setting == Setting::Layer) c->saveLayer(&bounds, nullptr);
    if (setting == Setting::Clip) c->clipRect({0, 0, 16, 32});
    Paint p;
    p.setAntiAlias(true);
    const auto shader = GradientShader::makeLinear({10, 0}, {20, 0}, colors, {}, TileMode::Clamp);
    p.setShader(shader);
    c->drawRect({10, 10, 20, 20}, p);
    if (setting == Setting::Layer) c->restore();
    for (int x = 10; x < (setting == Setting::Clip ? 16 : 20); ++x) {
      const std::uint32_t want = shader->colorAt({x + 0.5f, 15.5f}).toARGB();
      expectPx(*s, x, 15, {255, int((want >> 16) & 0xff), int((want >> 8) & 0xff), int(want & 0xff)}, 2);
    }
    for (const auto& [x, y] : {std::pair{9, 15}, std::pair{20, 15}, std::pair{15, 9}, std::pair{15, 20}}) {
      expectPx(*s, x, y, {255, 255, 255, 255});
    }
    if (setting == Setting::Clip) expectPx(*s, 17, 15, {255, 255, 255, 255});
  }
}

TEST(CairoCanvasTest, PatternFillsAfterOthersMatchTheSameFillAlone) {
  // The coverage masks of pattern draws share their memory; what one draw
  // covered must not show in the next. A large fill, then smaller ones of
  // other shapes and sizes elsewhere: each must give the pixels it gives on
  // a canvas of its own.
  const std::vector<Color4f> colors{kRed, kBlue};
  const auto shader = GradientShader::makeLinear({0, 0}, {64, 0}, colors, {}, TileMode::Clamp);
  Paint p;
  p.setAntiAlias(true);
  p.setShader(shader);
  auto drawn = [&](auto draw) {
    auto s = Surface::makeRaster(64, 64);
    s->getCanvas()->clear(kWhite);
    draw(s->getCanvas());
    return s;
  };
  auto big = [&](Canvas* c) { c->drawRect({0, 0, 40, 40}, p); };
  auto oval = [&](Canvas* c) { c->drawOval({44, 4, 60, 30}, p); };
  auto wide = [&](Canvas* c) { c->drawCircle({24, 52}, 9.3f, p); };
  auto all = drawn([&](Canvas* c) { big(c); oval(c); wide(c); });
  auto alone = drawn([&](Canvas* c) { oval(c); wide(c); });
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (x < 41 && y < 41) continue;  // the large fill's own pixels
      ASSERT_EQ(all->peekPixels().getPremulARGB(x, y), alone->peekPixels().getPremulARGB(x, y)) << x << "," << y;
    }
  }
}

TEST(CairoCanvasTest, LayerAlphaAndBounds) {
  auto s = Surface::makeRaster(4, 4);
  Canvas* c = s->getCanvas();
  c->clear(kWhite);
  const Rect bounds{0, 0, 2, 4};
  c->saveLayerAlpha(&bounds, 128);
  c->drawPaint(Paint(kRed));
  c->restore();
  // Red at 128/255 over white; nothing outside the layer bounds.
  expectPx(*s, 0, 0, {255, 255, 127, 127}, 1);
  expectPx(*s, 3, 0, {255, 255, 255, 255});
  // A layer with a custom blender composites once, at restore.
  auto t = Surface::makeRaster(2, 1);
  t->getCanvas()->clear(kBlue);
  Paint layer;
  layer.setBlender(Blender::custom(CustomBlendMode::Subtract));
  t->getCanvas()->saveLayer(nullptr, &layer);
  t->getCanvas()->drawRect({0, 0, 1, 1}, Paint(kRed));
  t->getCanvas()->restore();
  expectPx(*t, 0, 0, {255, 0, 0, 255});
  expectPx(*t, 1, 0, {255, 0, 0, 255});
  EXPECT_EQ(t->getCanvas()->getSaveCount(), 1);
}

TEST(CairoCanvasTest, ClipsWithAndWithoutAntialiasing) {
  auto s = Surface::makeRaster(4, 1);
  s->getCanvas()->clipRect({0, 0, 1.5f, 1}, ClipOp::Intersect, false);
  s->getCanvas()->drawPaint(Paint(kRed));
  EXPECT_TRUE(noPartialAlpha(*s));
  auto t = Surface::makeRaster(4, 1);
  t->getCanvas()->clipRect({0, 0, 1.5f, 1}, ClipOp::Intersect, true);
  t->getCanvas()->drawPaint(Paint(kRed));
  expectPx(*t, 1, 0, {128, 128, 0, 0}, 2);
  expectPx(*t, 2, 0, {0, 0, 0, 0});
  // Difference clips cut a hole; restore brings the full canvas back.
  auto u = Surface::makeRaster(4, 4);
  Canvas* c = u->getCanvas();
  c->save();
  c->clipRect({1, 1, 3, 3}, ClipOp::Difference);
  c->drawPaint(Paint(kRed));
  c->restore();
  expectPx(*u, 0, 0, {255, 255, 0, 0});
  expectPx(*u, 2, 2, {0, 0, 0, 0});
  c->drawRect({2, 2, 3, 3}, Paint(kBlue));
  expectPx(*u, 2, 2, {255, 0, 0, 255});
  // A winding path with overlapping contours as a difference clip.
  auto v = Surface::makeRaster(4, 1);
  Path twice;
  twice.addRect({1, 0, 3, 1});
  twice.addRect({1, 0, 3, 1});
  v->getCanvas()->clipPath(twice, ClipOp::Difference);
  v->getCanvas()->drawPaint(Paint(kRed));
  expectPx(*v, 2, 0, {0, 0, 0, 0});
  expectPx(*v, 3, 0, {255, 255, 0, 0});
  EXPECT_TRUE(u->getCanvas()->getDeviceClipBounds() == (Rect{0, 0, 4, 4}));
}

TEST(CairoCanvasTest, ImagesKeepClampedEdges) {
  // A 2x2 opaque image scaled up with bilinear sampling: no transparent
  // fringe at the edges.
  std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  auto image = Image::makeRasterCopy(Pixmap(ImageInfo::make(2, 2, ColorType::RGBA8888, AlphaType::Unpremul), rgba.data(), 8));
  ASSERT_TRUE(image);
  auto s = Surface::makeRaster(20, 20);
  s->getCanvas()->drawImageRect(image, {0, 0, 2, 2}, {0, 0, 20, 20}, SamplingOptions::linear());
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(px(*s, i, 0).a, 255);
    EXPECT_EQ(px(*s, 0, i).a, 255);
    EXPECT_EQ(px(*s, 19, i).a, 255);
  }
  expectPx(*s, 0, 0, {255, 255, 0, 0});
  expectPx(*s, 19, 19, {255, 255, 255, 255});
  // Paint alpha applies; nearest sampling keeps hard pixel edges.
  auto t = Surface::makeRaster(4, 4);
  Paint half;
  half.setAlphaf(0.5f);
  t->getCanvas()->drawImageRect(image, {0, 0, 2, 2}, {0, 0, 4, 4}, {}, &half);
  expectPx(*t, 1, 1, {128, 128, 0, 0}, 1);
  expectPx(*t, 2, 1, {128, 0, 128, 0}, 1);
}

TEST(CairoCanvasTest, SolidShadersAndColorLookups) {
  auto s = Surface::makeRaster(2, 1);
  Paint p;
  p.setAlphaf(0.5f);
  p.setShader(ColorShader::make(kBlue));
  s->getCanvas()->drawPaint(p);
  expectPx(*s, 0, 0, {128, 0, 0, 128}, 1);
  int calls = 0;
  Paint q;
  q.setColorLookup([&] {
    ++calls;
    SpotColorInfo info;
    info.name = "Gold";
    info.color = {1, 0.8f, 0, 1};
    return info;
  });
  s->getCanvas()->drawPaint(q);
  EXPECT_GE(calls, 1);
  expectPx(*s, 1, 0, {255, 255, 204, 0}, 1);
  q.setColor(kRed);  // a plain colour drops the lookup
  EXPECT_FALSE(q.colorLookup());
}

// A canvas that records what reaches it.
class SpyCanvas : public Canvas {
 public:
  SpyCanvas() : Canvas(100, 100) {}
  std::vector<Rect> deviceBounds;
  int layers = 0, restores = 0;

 protected:
  void onDrawPath(const Path& path, const Paint&) override { deviceBounds.push_back(getTotalMatrix().mapRect(path.bounds())); }
  void onSaveLayer(const SaveLayerRec&) override { ++layers; }
  void onRestore(bool layer) override { restores += layer; }
};

TEST(CanvasTest, HooksSeeDrawsWithTheirMatrix) {
  SpyCanvas spy;
  spy.translate(10, 0);
  spy.drawRect({0, 0, 5, 5}, Paint());
  spy.saveLayerAlpha(nullptr, 10);
  spy.scale(2, 2);
  spy.drawOval({0, 0, 5, 5}, Paint());
  spy.restore();
  spy.restore();  // nothing saved: ignored
  spy.drawRect({0, 0, 1, 1}, Paint());
  ASSERT_EQ(spy.deviceBounds.size(), 3u);
  EXPECT_EQ(spy.deviceBounds[0], (Rect{10, 0, 15, 5}));
  EXPECT_EQ(spy.deviceBounds[1], (Rect{10, 0, 20, 10}));
  EXPECT_EQ(spy.deviceBounds[2], (Rect{10, 0, 11, 1}));
  EXPECT_EQ(spy.layers, 1);
  EXPECT_EQ(spy.restores, 1);
  spy.clipRect({0, 0, 5, 5});
  EXPECT_EQ(spy.getDeviceClipBounds(), (Rect{10, 0, 15, 5}));
}

TEST(SurfaceTest, LimitsNullSurfacesAndSnapshots) {
  EXPECT_EQ(Surface::makeRaster(0, 5), nullptr);
  EXPECT_EQ(Surface::makeRaster(32768, 1), nullptr);
  auto null = Surface::makeNull(5000, 5000);
  ASSERT_TRUE(null);
  null->getCanvas()->drawPaint(Paint(kRed));
  EXPECT_EQ(null->peekPixels().width(), 1);
  EXPECT_EQ(null->peekPixels().getPremulARGB(0, 0), 0u);
  auto s = Surface::makeRaster(3, 2);
  s->getCanvas()->clear(kRed);
  auto snap = s->makeImageSnapshot();
  s->getCanvas()->clear(kBlue);  // the snapshot keeps its own pixels
  std::vector<std::uint8_t> out(4);
  ASSERT_TRUE(snap->readPixels(Pixmap(ImageInfo::make(1, 1, ColorType::RGBA8888, AlphaType::Premul), out.data(), 4), 2, 1));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{255, 0, 0, 255}));
  ASSERT_TRUE(s->readPixels(Pixmap(ImageInfo::make(1, 1, ColorType::RGBA8888, AlphaType::Premul), out.data(), 4)));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST(CairoCanvasTest, BadInputDrawsNothing) {
  auto s = Surface::makeRaster(4, 4);
  Canvas* c = s->getCanvas();
  Path bad;
  bad.moveTo({0, 0});
  bad.lineTo({NAN, 3});
  bad.lineTo({3, 3});
  c->drawPath(bad, Paint(kRed));
  c->save();
  c->scale(0, 1);  // singular
  c->drawRect({0, 0, 4, 4}, Paint(kRed));
  c->restore();
  Paint p(kRed);
  p.setStyle(Paint::Style::Stroke);
  p.setStrokeWidth(INFINITY);
  c->drawRect({0, 0, 4, 4}, p);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(px(*s, x, y).a, 0);
  // The canvas still works afterwards.
  c->drawRect({0, 0, 4, 4}, Paint(kRed));
  EXPECT_EQ(px(*s, 2, 2).a, 255);
}

// A layer composited at an opacity below 1 and an antialiased edge scale the
// source by a mask: every mode blends the scaled source as its formula says,
// the hue, saturation, colour and luminosity modes too. Seeded colours,
// opacities and edge positions, against blendColors lerped by the coverage.
TEST(CairoCanvasTest, MaskedSourcesBlendAsTheFormulas) {
  const BlendMode modes[] = {BlendMode::Hue, BlendMode::Saturation, BlendMode::Color, BlendMode::Luminosity,
                             BlendMode::Multiply, BlendMode::Overlay};
  const auto byte = [](float v) { return int(std::lround(v * 255)); };
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Color4f dst{unit(random), unit(random), unit(random), 1};
    const Color4f src{unit(random), unit(random), unit(random), 1};
    const float alpha = 0.2f + 0.6f * unit(random);
    for (const BlendMode mode : modes) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", mode " << int(mode));
      const Color4f scaled{src.r * alpha, src.g * alpha, src.b * alpha, alpha};
      const Color4f want = blendColors(mode, scaled, dst);
      // A layer at `alpha` in the mode.
      auto s = Surface::makeRaster(4, 1);
      Canvas* c = s->getCanvas();
      c->clear(dst);
      Paint layer;
      layer.setAlphaf(alpha);
      layer.setBlendMode(mode);
      c->saveLayer(nullptr, &layer);
      c->drawPaint(Paint(src));
      c->restore();
      expectPx(*s, 1, 0, {255, byte(want.r), byte(want.g), byte(want.b)}, 2);
      // A draw in the mode whose right edge covers the second pixel by
      // `alpha`: that pixel is the blend lerped by the coverage.
      auto e = Surface::makeRaster(3, 1);
      e->getCanvas()->clear(dst);
      Paint edge(src);
      edge.setAntiAlias(true);
      edge.setBlendMode(mode);
      e->getCanvas()->drawRect({0, 0, 1 + alpha, 1}, edge);
      const Color4f full = blendColors(mode, src, dst);
      const auto lerp = [&](float d, float b) { return byte(d + (b - d) * alpha); };
      expectPx(*e, 0, 0, {255, byte(full.r), byte(full.g), byte(full.b)}, 2);
      expectPx(*e, 1, 0, {255, lerp(dst.r, full.r), lerp(dst.g, full.g), lerp(dst.b, full.b)}, 3);
    }
  }
}

}  // namespace
}  // namespace qor::gfx
