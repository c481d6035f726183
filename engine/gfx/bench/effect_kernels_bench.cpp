// Times every built-in effect kernel and the blur on a 1080 x 1080 image
// (one run each after a warm-up); prints milliseconds per kernel.
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/gfx/builtin_shaders.h"
#include "engine/gfx/effect_blur.h"
#include "engine/gfx/effect_kernels.h"
#include "engine/gfx/runtime_effect.h"

using namespace qor::gfx;

namespace {

// Red rises with x, green with y, and blue repeats in a slanted sawtooth: at x = 40, y = 0 it is
// 280 % 255 = 25, so 25 / 255. Alpha is 1 throughout, so premultiplying leaves the colours as they
// are.
EffectImage testImage(int size) {
  EffectImage image(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float a = (x * 7 + y * 3) % 255 / 255.0f;
      image.at(x, y) = Color4f{float(x) / size, float(y) / size, a, 1.0f}.premul();
    }
  }
  return image;
}

// Calls f twice and times only the second call, so first-use costs stay out of the figure. f must
// therefore be repeatable.
template <typename F>
double millis(F&& f) {
  f();
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  registerEffectKernels();
  const EffectImage image = testImage(1080);
  EffectImage table = testImage(64);
  // The children hold a pointer to the table, which has to outlive the loop. Each effect is given
  // the same list.
  const std::pair<std::string, const EffectImage*> children[] = {{"lookupTable", &table}};
  for (auto name : builtInShaderNames()) {
    auto effect = RuntimeEffect::makeForShader(*builtInShaderSource(name));
    // A shader that yields no effect is left out of the printed list.
    if (!effect) continue;
    RuntimeShaderBuilder builder(*effect);
    // Representative parameters: the effects' defaults where they matter.
    builder.setUniform("imageSize", std::span<const float>(std::array<float, 2>{1080, 1080}));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    builder.setUniform("colorMatrix", identity);
    builder.setUniform("gamma", 1.0f);
    builder.setUniform("clarity", 0.3f);
    builder.setUniform("sharpness", 0.3f);
    // Effects share uniform names but not scales, so size and amount depend on the effect's name.
    builder.setUniform("size", name == "glow" ? 4.0f : 0.5f);
    builder.setUniform("amount", name == "tiltshift" ? 0.016f : 0.5f);
    builder.setUniform("levels", 3.0f);
    builder.setUniform("dots", 30.0f);
    builder.setUniform("pixelCount", std::span<const float>(std::array<float, 2>{20, 20}));
    const double ms = millis([&] { (void)builder.applyToImage(image, children); });
    std::printf("%-16s %8.1f ms\n", std::string(name).c_str(), ms);
  }
  // The blur is called directly, without a RuntimeEffect, once with a moderate and once with a
  // very wide radius.
  for (float sigma : {14.0f, 140.0f}) {
    std::printf("blur sigma %-5.0f %8.1f ms\n", sigma, millis([&] { (void)blurEffectImage(image, sigma, sigma); }));
  }
  return 0;
}
