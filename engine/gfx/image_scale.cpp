#include "engine/gfx/image_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qor::gfx {

ScaledSize fitWithin(int width, int height, int limit) {
  if (limit < 1 || (width <= limit && height <= limit)) return {width, height};
  if (width > height) {
    return {limit, std::max(1, int(std::lround(float(height) / float(width) * float(limit))))};
  }
  return {std::max(1, int(std::lround(float(width) / float(height) * float(limit)))), limit};
}

namespace {

float cubicWeight(float x, float B, float C) {
  x = std::abs(x);
  if (x < 1) {
    return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  }
  if (x < 2) {
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
  }
  return 0;
}

// For each destination index: the first source index and the normalised
// weights of the source pixels that contribute.
struct Taps {
  std::vector<int> first;
  std::vector<std::vector<float>> weights;
};

Taps makeTaps(int srcSize, int dstSize, const CubicResampler& c) {
  Taps t;
  const float scale = float(srcSize) / float(dstSize);
  const float support = 2.0f * std::max(1.0f, scale);
  const float stretch = std::max(1.0f, scale);
  t.first.resize(dstSize);
  t.weights.resize(dstSize);
  for (int i = 0; i < dstSize; ++i) {
    const float centre = (i + 0.5f) * scale;
    const int lo = int(std::floor(centre - support)), hi = int(std::ceil(centre + support));
    float sum = 0;
    std::vector<float> w;
    for (int s = lo; s <= hi; ++s) {
      const float v = cubicWeight((s + 0.5f - centre) / stretch, c.B, c.C);
      w.push_back(v);
      sum += v;
    }
    if (sum != 0) for (float& v : w) v /= sum;
    t.first[i] = lo;
    t.weights[i] = std::move(w);
  }
  return t;
}

}  // namespace

std::optional<Bitmap> scalePixels(const Pixmap& src, int width, int height, const CubicResampler& cubic) {
  if (!src.addr() || src.info().isEmpty() || !src.info().isValid() || width < 1 || height < 1) return std::nullopt;
  // Work on premultiplied BGRA.
  auto n32 = Bitmap::allocate(ImageInfo::makeN32Premul(src.width(), src.height()));
  if (!n32 || !src.readPixels(n32->pixmap())) return std::nullopt;
  auto out = Bitmap::allocate(ImageInfo::makeN32Premul(width, height));
  if (!out) return std::nullopt;
  const Taps tx = makeTaps(src.width(), width, cubic), ty = makeTaps(src.height(), height, cubic);
  std::vector<float> rows;
  try {
    rows.assign(std::size_t(src.height()) * width * 4, 0.0f);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  // Horizontal pass into floats, clamping at the edges.
  for (int y = 0; y < src.height(); ++y) {
    const std::uint8_t* s = n32->data() + std::size_t(y) * n32->rowBytes();
    for (int x = 0; x < width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const auto& w = tx.weights[x];
      for (std::size_t k = 0; k < w.size(); ++k) {
        const int sx = std::clamp(tx.first[x] + int(k), 0, src.width() - 1);
        for (int c = 0; c < 4; ++c) acc[c] += w[k] * s[sx * 4 + c];
      }
      std::copy_n(acc, 4, &rows[(std::size_t(y) * width + x) * 4]);
    }
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* d = out->data() + std::size_t(y) * out->rowBytes();
    const auto& w = ty.weights[y];
    for (int x = 0; x < width; ++x, d += 4) {
      float acc[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < w.size(); ++k) {
        const int sy = std::clamp(ty.first[y] + int(k), 0, src.height() - 1);
        const float* r = &rows[(std::size_t(sy) * width + x) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += w[k] * r[c];
      }
      // Cubic filters overshoot: keep channels within [0, alpha].
      const float a = std::clamp(std::round(acc[3]), 0.0f, 255.0f);
      for (int c = 0; c < 3; ++c) d[c] = std::uint8_t(std::clamp(std::round(acc[c]), 0.0f, a));
      d[3] = std::uint8_t(a);
    }
  }
  return out;
}

}  // namespace qor::gfx
