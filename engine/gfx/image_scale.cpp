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

// The horizontal pass of source rows, as floats, for the few rows that the
// vertical taps of one output row reach: a window that slides down the
// source (the taps' first rows only grow), so the pass takes memory for
// those rows, not for the whole source height.
class RowWindow {
 public:
  RowWindow(const Pixmap& src, const Taps& tx, int width, std::size_t rows)
      : src_(src), tx_(tx), width_(width), capacity_(std::max<std::size_t>(rows, 1)) {
    floats_.assign(capacity_ * std::size_t(width) * 4, 0.0f);
  }

  // Row `sy` of the pass; `sy` is never below the rows the current output
  // row needs, and those fit the window.
  const float* row(int sy) {
    while (end_ <= sy) {
      filter(end_, slot(end_));
      ++end_;
    }
    return slot(sy);
  }

 private:
  float* slot(int sy) { return &floats_[std::size_t(sy) % capacity_ * std::size_t(width_) * 4]; }

  void filter(int sy, float* out) const {
    const auto* s = static_cast<const std::uint8_t*>(src_.addr()) + std::size_t(sy) * src_.rowBytes();
    for (int x = 0; x < width_; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const auto& w = tx_.weights[x];
      for (std::size_t k = 0; k < w.size(); ++k) {
        const int sx = std::clamp(tx_.first[x] + int(k), 0, src_.width() - 1);
        for (int c = 0; c < 4; ++c) acc[c] += w[k] * s[sx * 4 + c];
      }
      std::copy_n(acc, 4, out + std::size_t(x) * 4);
    }
  }

  const Pixmap& src_;
  const Taps& tx_;
  int width_;
  std::size_t capacity_;
  std::vector<float> floats_;
  int end_ = 0;
};

}  // namespace

std::optional<Bitmap> scalePixels(const Pixmap& src, int width, int height, const CubicResampler& cubic) {
  if (!src.addr() || src.info().isEmpty() || !src.info().isValid() || width < 1 || height < 1) return std::nullopt;
  // Work on premultiplied BGRA, converting a copy only when the source is
  // in another form.
  const ImageInfo n32Info = ImageInfo::makeN32Premul(src.width(), src.height());
  std::optional<Bitmap> converted;
  if (src.info() != n32Info) {
    converted = Bitmap::allocate(n32Info);
    if (!converted || !src.readPixels(converted->pixmap())) return std::nullopt;
  }
  const Pixmap n32 = converted ? converted->pixmap() : src;
  auto out = Bitmap::allocate(ImageInfo::makeN32Premul(width, height));
  if (!out) return std::nullopt;
  const Taps tx = makeTaps(src.width(), width, cubic), ty = makeTaps(src.height(), height, cubic);
  std::size_t mostTaps = 0;
  for (const auto& w : ty.weights) mostTaps = std::max(mostTaps, w.size());
  std::optional<RowWindow> window;
  try {
    window.emplace(n32, tx, width, mostTaps);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  std::vector<const float*> rows(mostTaps);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* d = out->data() + std::size_t(y) * out->rowBytes();
    const auto& w = ty.weights[y];
    for (std::size_t k = 0; k < w.size(); ++k) {
      rows[k] = window->row(std::clamp(ty.first[y] + int(k), 0, src.height() - 1));
    }
    for (int x = 0; x < width; ++x, d += 4) {
      float acc[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < w.size(); ++k) {
        const float* r = rows[k] + std::size_t(x) * 4;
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
