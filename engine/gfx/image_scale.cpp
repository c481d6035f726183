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

// For each destination index: the run of source pixels that contribute
// (within the source: the weights of taps beyond an edge are added to the
// edge pixel's) and their normalised weights, kept in one array.
struct Taps {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<std::size_t> offset;
  std::vector<float> weights;
  std::size_t mostCount = 0;

  const float* weightsOf(int i) const { return &weights[offset[std::size_t(i)]]; }
};

Taps makeTaps(int srcSize, int dstSize, const CubicResampler& c) {
  Taps t;
  const float scale = float(srcSize) / float(dstSize);
  const float support = 2.0f * std::max(1.0f, scale);
  const float stretch = std::max(1.0f, scale);
  t.first.resize(std::size_t(dstSize));
  t.count.resize(std::size_t(dstSize));
  t.offset.resize(std::size_t(dstSize));
  std::vector<float> w;
  for (int i = 0; i < dstSize; ++i) {
    const float centre = (i + 0.5f) * scale;
    const int lo = int(std::floor(centre - support)), hi = int(std::ceil(centre + support));
    const int first = std::clamp(lo, 0, srcSize - 1), last = std::clamp(hi, 0, srcSize - 1);
    w.assign(std::size_t(last - first + 1), 0.0f);
    float sum = 0;
    for (int s = lo; s <= hi; ++s) {
      const float v = cubicWeight((s + 0.5f - centre) / stretch, c.B, c.C);
      w[std::size_t(std::clamp(s, first, last) - first)] += v;
      sum += v;
    }
    if (sum != 0) for (float& v : w) v /= sum;
    t.first[std::size_t(i)] = first;
    t.count[std::size_t(i)] = int(w.size());
    t.offset[std::size_t(i)] = t.weights.size();
    t.weights.insert(t.weights.end(), w.begin(), w.end());
    t.mostCount = std::max(t.mostCount, w.size());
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
    const auto* row = static_cast<const std::uint8_t*>(src_.addr()) + std::size_t(sy) * src_.rowBytes();
    for (int x = 0; x < width_; ++x, out += 4) {
      const float* w = tx_.weightsOf(x);
      const std::uint8_t* p = row + std::size_t(tx_.first[std::size_t(x)]) * 4;
      float a0 = 0, a1 = 0, a2 = 0, a3 = 0;
      for (int k = 0, n = tx_.count[std::size_t(x)]; k < n; ++k, p += 4) {
        a0 += w[k] * p[0], a1 += w[k] * p[1], a2 += w[k] * p[2], a3 += w[k] * p[3];
      }
      out[0] = a0, out[1] = a1, out[2] = a2, out[3] = a3;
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
  std::optional<RowWindow> window;
  try {
    window.emplace(n32, tx, width, ty.mostCount);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  std::vector<const float*> rows(ty.mostCount);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* d = out->data() + std::size_t(y) * out->rowBytes();
    const float* w = ty.weightsOf(y);
    const int n = ty.count[std::size_t(y)];
    for (int k = 0; k < n; ++k) rows[std::size_t(k)] = window->row(ty.first[std::size_t(y)] + k);
    for (int x = 0; x < width; ++x, d += 4) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < n; ++k) {
        const float* r = rows[std::size_t(k)] + std::size_t(x) * 4;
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
