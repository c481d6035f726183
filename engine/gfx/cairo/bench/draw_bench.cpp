// Draws the benchmark scene and encodes it as PNG (compression level 5).
#include <benchmark/benchmark.h>

#include "engine/gfx/cairo/bench/draw_scene.h"
#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::gfx {
namespace {

// Starts by clearing to opaque white, so repeated draws onto one surface do not build up and each
// pass does the same work.
void drawScene(Canvas& c) {
  c.clear({1, 1, 1, 1});
  for (int i = 0; i < 200; ++i) {
    const bench::SceneRect r = bench::sceneRect(i);
    const RRect rr = RRect::makeRectXY({r.x, r.y, r.x + r.w, r.y + r.h}, r.radius, r.radius);
    Paint fill;
    fill.setAntiAlias(true);
    if (r.gradient) {
      // The gradient runs from the rectangle's top left corner to its bottom right one.
      const Color4f colors[] = {Color4f::fromARGB(r.fill), Color4f::fromARGB(r.fill2)};
      fill.setShader(GradientShader::makeLinear({r.x, r.y}, {r.x + r.w, r.y + r.h}, colors, {}, TileMode::Clamp));
    } else {
      fill.setColor(r.fill);
    }
    c.drawRRect(rr, fill);
    // Drawn after the fill because the stroke is centred on the outline: 1.5 units of its width
    // lie over the fill.
    Paint stroke(Color4f::fromARGB(r.stroke));
    stroke.setAntiAlias(true);
    stroke.setStyle(Paint::Style::Stroke);
    stroke.setStrokeWidth(3);
    c.drawRRect(rr, stroke);
  }
}

// The surface is made before the loop, which keeps its allocation out of the timing.
void BM_Draw(benchmark::State& state) {
  auto surface = Surface::makeRaster(1080, 1080);
  for (auto _ : state) {
    drawScene(*surface->getCanvas());
    benchmark::DoNotOptimize(surface->peekPixels().addr());
  }
}
BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond);

// The scene is drawn once, untimed; the loop measures encoding alone. The pixmap refers to the
// surface's pixels, so the surface must stay alive.
void BM_EncodePng(benchmark::State& state) {
  auto surface = Surface::makeRaster(1080, 1080);
  drawScene(*surface->getCanvas());
  const Pixmap pixels = surface->peekPixels();
  for (auto _ : state) benchmark::DoNotOptimize(encodePng(pixels, 5));
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

void BM_DrawAndEncode(benchmark::State& state) {
  auto surface = Surface::makeRaster(1080, 1080);
  for (auto _ : state) {
    drawScene(*surface->getCanvas());
    benchmark::DoNotOptimize(encodePng(surface->peekPixels(), 5));
  }
}
BENCHMARK(BM_DrawAndEncode)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor::gfx
