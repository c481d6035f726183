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

namespace detail {

// For each destination index: the run of source pixels that contribute
// (within the source: the weights of taps beyond an edge are added to the
// edge pixel's) and their normalised weights, kept in one array.
struct ScaleTaps {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<std::size_t> offset;
  std::vector<float> weights;
  std::size_t mostCount = 0;

  const float* weightsOf(int i) const { return &weights[offset[std::size_t(i)]]; }
};

}  // namespace detail

namespace {

using Taps = detail::ScaleTaps;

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

// Four channels of one pixel as one vector; in place over rows of floats
// (which start at 16-byte boundaries) and of bytes.
using Pixel4 = float __attribute__((vector_size(16)));
using Floats4 = float __attribute__((vector_size(16), may_alias));
using Bytes4 = std::uint8_t __attribute__((vector_size(4), may_alias));
// The sums of a pixel: rows of sums hold whole pixels from a 16-byte
// boundary.
Pixel4 load4(const float* p) { return *reinterpret_cast<const Floats4*>(p); }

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
struct RowScaler::State {
  detail::ScaleTaps tx, ty;
  std::size_t rowFloats = 0;
  std::size_t open = 1;
  std::vector<float> row, sums;
  int begun = 0, done = 0, sy = 0;
  Bitmap out;

  float* sumsOf(int y) { return sums.data() + std::size_t(y) % open * rowFloats; }
};

RowScaler::RowScaler(std::unique_ptr<State> state) : state_(std::move(state)) {}
RowScaler::RowScaler(RowScaler&&) noexcept = default;
RowScaler& RowScaler::operator=(RowScaler&&) noexcept = default;
RowScaler::~RowScaler() = default;

std::optional<RowScaler> RowScaler::make(int srcWidth, int srcHeight, int width, int height,
                                         const CubicResampler& cubic) {
  if (srcWidth < 1 || srcHeight < 1 || width < 1 || height < 1) return std::nullopt;
  auto out = Bitmap::allocate(ImageInfo::makeN32Premul(width, height));
  if (!out) return std::nullopt;
  auto state = std::unique_ptr<State>(new State{.out = std::move(*out)});
  try {
    state->tx = makeTaps(srcWidth, width, cubic);
    state->ty = makeTaps(srcHeight, height, cubic);
    state->rowFloats = std::size_t(srcWidth) * 4;
    state->open = mostOpenRows(state->ty);
    state->row.resize(state->rowFloats);
    state->sums.resize(state->open * state->rowFloats);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return RowScaler(std::move(state));
}

void RowScaler::addRow(const std::uint8_t* pixels) {
  State& s = *state_;
  const int height = s.out.height();
  if (s.done >= height) return;
  const int sy = s.sy++;
  // A pixel's four channels at a time (each lane as its own float, so the
  // sums are those of one channel at a time).
  const std::size_t columns = s.rowFloats / 4;
  auto* const row = reinterpret_cast<Floats4*>(s.row.data());
  if (reinterpret_cast<std::uintptr_t>(pixels) % alignof(Bytes4) == 0) {
    const auto* const channels = reinterpret_cast<const Bytes4*>(pixels);
    for (std::size_t x = 0; x < columns; ++x) row[x] = __builtin_convertvector(channels[x], Floats4);
  } else {
    for (std::size_t x = 0; x < columns; ++x) {
      Bytes4 channels;
      std::memcpy(&channels, pixels + 4 * x, sizeof channels);
      row[x] = __builtin_convertvector(channels, Floats4);
    }
  }
  for (; s.begun < height && s.ty.first[std::size_t(s.begun)] <= sy; ++s.begun) {
    std::memset(s.sumsOf(s.begun), 0, s.rowFloats * sizeof(float));
  }
  for (int y = s.done; y < s.begun; ++y) {
    const float weight = s.ty.weightsOf(y)[sy - s.ty.first[std::size_t(y)]];
    auto* const sum = reinterpret_cast<Floats4*>(s.sumsOf(y));
    for (std::size_t x = 0; x < columns; ++x) sum[x] += weight * row[x];
  }
  for (; s.done < s.begun && s.ty.first[std::size_t(s.done)] + s.ty.count[std::size_t(s.done)] - 1 == sy; ++s.done) {
    filterRow(s.sumsOf(s.done), s.tx, s.out.data() + std::size_t(s.done) * s.out.rowBytes(), s.out.width());
  }
}

Bitmap& RowScaler::result() { return state_->out; }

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
  auto scaler = RowScaler::make(src.width(), src.height(), width, height, cubic);
  if (!scaler) return std::nullopt;
  for (int sy = 0; sy < src.height(); ++sy) {
    scaler->addRow(static_cast<const std::uint8_t*>(n32.addr()) + std::size_t(sy) * n32.rowBytes());
  }
  return std::move(scaler->result());
}

}  // namespace qor::gfx
