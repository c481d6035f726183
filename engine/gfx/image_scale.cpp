#include "engine/gfx/image_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Four channels of one pixel as one vector.
using Pixel4 = float __attribute__((vector_size(16)));
Pixel4 load4(const float* p) {
  Pixel4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The most output rows whose taps span one source row: the sums kept at
// once.
std::size_t mostOpenRows(const Taps& ty) {
  std::size_t most = 1;
  for (std::size_t begun = 0, done = 0, dst = ty.first.size(); begun < dst; ++begun) {
    while (done < begun && ty.first[done] + ty.count[done] <= ty.first[begun]) ++done;
    most = std::max(most, begun - done + 1);
  }
  return most;
}

// The horizontal pass of one row of vertical sums into output pixels. Cubic
// filters overshoot: channels are kept within [0, alpha], rounded.
void filterRow(const float* sums, const Taps& tx, std::uint8_t* d, int width) {
  for (int x = 0; x < width; ++x, d += 4) {
    const float* w = tx.weightsOf(x);
    const float* p = sums + std::size_t(tx.first[std::size_t(x)]) * 4;
    // Two sums, so that the additions of neighbouring taps overlap.
    Pixel4 even{0, 0, 0, 0}, odd{0, 0, 0, 0};
    const int n = tx.count[std::size_t(x)];
    int k = 0;
    for (; k + 1 < n; k += 2, p += 8) {
      even += w[k] * load4(p);
      odd += w[k + 1] * load4(p + 4);
    }
    if (k < n) even += w[k] * load4(p);
    const Pixel4 v = even + odd;
    d[3] = std::uint8_t(std::clamp(v[3], 0.0f, 255.0f) + 0.5f);
    const float top = float(d[3]) + 0.5f;
    for (int c = 0; c < 3; ++c) d[c] = std::uint8_t(std::clamp(v[c] + 0.5f, 0.0f, top));
  }
}

}  // namespace

// The vertical pass comes first, a source row at a time: each row, as
// floats, is added with its weight to the sums of the few output rows whose
// taps reach it, and an output row whose last tap it was is filtered
// horizontally into the result. So the work on whole source rows is plain
// multiply-adds over long arrays, and the memory beside the result is a few
// rows of sums.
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
  const std::size_t rowFloats = std::size_t(src.width()) * 4, open = mostOpenRows(ty);
  std::vector<float> row, sums;
  try {
    row.resize(rowFloats);
    sums.resize(open * rowFloats);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  float* const rowOfFloats = row.data();
  auto sumsOf = [&](int y) { return sums.data() + std::size_t(y) % open * rowFloats; };
  int begun = 0, done = 0;
  for (int sy = 0; sy < src.height() && done < height; ++sy) {
    const auto* pixels = static_cast<const std::uint8_t*>(n32.addr()) + std::size_t(sy) * n32.rowBytes();
    for (std::size_t i = 0; i < rowFloats; ++i) rowOfFloats[i] = float(pixels[i]);
    for (; begun < height && ty.first[std::size_t(begun)] <= sy; ++begun) std::fill_n(sumsOf(begun), rowFloats, 0.0f);
    for (int y = done; y < begun; ++y) {
      const float weight = ty.weightsOf(y)[sy - ty.first[std::size_t(y)]];
      float* sum = sumsOf(y);
      for (std::size_t i = 0; i < rowFloats; ++i) sum[i] += weight * rowOfFloats[i];
    }
    for (; done < begun && ty.first[std::size_t(done)] + ty.count[std::size_t(done)] - 1 == sy; ++done) {
      filterRow(sumsOf(done), tx, out->data() + std::size_t(done) * out->rowBytes(), width);
    }
  }
  return out;
}

}  // namespace qor::gfx
