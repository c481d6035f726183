// Times every built-in effect kernel, the blur and the masked blurs on a
// 1080 x 1080 image (one run each after a warm-up); prints milliseconds per
// kernel.
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>

#include "engine/gfx/effects/builtin_shaders.h"
#include "engine/gfx/effects/blur.h"
#include "engine/gfx/effects/kernels.h"
#include "engine/gfx/effects/masked_blur.h"
#include "engine/gfx/effects/runtime_effect.h"

using namespace qor::gfx;

namespace {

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
  const std::pair<std::string, const EffectImage*> children[] = {{"lookupTable", &table}};
  for (auto name : builtInShaderNames()) {
    auto effect = RuntimeEffect::makeForShader(*builtInShaderSource(name));
    if (!effect) continue;
    RuntimeShaderBuilder builder(*effect);
    // Representative parameters: the effects' defaults where they matter.
    builder.setUniform("imageSize", std::span<const float>(std::array<float, 2>{1080, 1080}));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    builder.setUniform("colorMatrix", identity);
    builder.setUniform("gamma", 1.0f);
    builder.setUniform("clarity", 0.3f);
    builder.setUniform("sharpness", 0.3f);
    builder.setUniform("size", name == "glow" ? 4.0f : 0.5f);
    builder.setUniform("amount", name == "tiltshift" ? 0.016f : 0.5f);
    builder.setUniform("levels", 3.0f);
    builder.setUniform("dots", 30.0f);
    builder.setUniform("pixelCount", std::span<const float>(std::array<float, 2>{20, 20}));
    // The 64 x 64 table as 8 x 8 tiles; the counts are integers, bit for bit.
    builder.setUniform("tileCount", std::span<const float>(std::array<float, 2>{std::bit_cast<float>(std::int32_t{8}),
                                                                                std::bit_cast<float>(std::int32_t{8})}));
    builder.setUniform("intensity", 1.0f);
    const double ms = millis([&] { (void)builder.applyToImage(image, children); });
    std::printf("%-16s %8.1f ms\n", std::string(name).c_str(), ms);
  }
  for (float sigma : {14.0f, 140.0f}) {
    std::printf("blur sigma %-5.0f %8.1f ms\n", sigma, millis([&] { (void)blurEffectImage(image, sigma, sigma); }));
  }
  // The blur blocks' defaults: radius 30 (sigma 8.4), lines across the
  // middle, a band of 75 with gradients of 50, a ring of 75 to 125.
  const float sigma = 30.0f * 0.28f;
  MaskedBlur linear{sigma, MaskedBlur::Kind::Linear, {0, 540}, {1080, 540}, {0, 0}};
  MaskedBlur mirrored{sigma, MaskedBlur::Kind::Mirrored, {0, 540}, {1080, 540}, {37.5f, 50}};
  MaskedBlur radial{sigma, MaskedBlur::Kind::Radial, {540, 540}, {0, 0}, {75, 125}};
  for (const auto& [name, blur] : {std::pair{"linear blur", linear}, std::pair{"mirrored blur", mirrored},
                                   std::pair{"radial blur", radial}}) {
    std::printf("%-16s %8.1f ms\n", name, millis([&] { (void)applyMaskedBlur(blur, image); }));
  }
  return 0;
}
