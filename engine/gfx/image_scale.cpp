#include "engine/gfx/image_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The channels of `columns` pixels as floats. Four pixels at a time where
// SSE2 widens the bytes (the compiler converts one channel at a time).
void bytesToFloats(const std::uint8_t* pixels, float* row, std::size_t columns) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= columns; x += 4) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4 * x));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
    float* out = row + 4 * x;
    _mm_storeu_ps(out, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)));
    _mm_storeu_ps(out + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)));
    _mm_storeu_ps(out + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)));
    _mm_storeu_ps(out + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)));
  }
#endif
  for (; x < columns; ++x) {
    Bytes4 channels;
    std::memcpy(&channels, pixels + 4 * x, sizeof channels);
    *reinterpret_cast<Floats4*>(row + 4 * x) = __builtin_convertvector(channels, Floats4);
  }
}

// `row` times each of the first N weights added to as many rows of sums,
// in one pass over the row.
template <int N>
void accumulate(Floats4* const (&sums)[4], const float (&weights)[4], const Floats4* row, std::size_t columns) {
  for (std::size_t x = 0; x < columns; ++x) {
    const Pixel4 v = row[x];
    for (std::size_t k = 0; k < std::size_t(N); ++k) sums[k][x] += weights[k] * v;
  }
}

// One filtered pixel as bytes. Cubic filters overshoot: alpha is kept
// within [0, 255], the colours within [0, alpha], each rounded. With SSE2
// the four at once, to the same bytes.
void storeClamped(const Pixel4 v, std::uint8_t* d) {
  const std::uint8_t alpha = std::uint8_t(std::clamp(v[3], 0.0f, 255.0f) + 0.5f);
  const float top = float(alpha) + 0.5f;
#if defined(__SSE2__)
  // Lane 3: v + 0.5 within [0, alpha + 0.5] truncates to alpha.
  __m128 rounded = _mm_max_ps(_mm_add_ps(__m128(v), _mm_set1_ps(0.5f)), _mm_setzero_ps());
  rounded = _mm_min_ps(rounded, _mm_set_ps(top, top, top, top));
  __m128i bytes = _mm_cvttps_epi32(rounded);
  bytes = _mm_packs_epi32(bytes, bytes);
  bytes = _mm_packus_epi16(bytes, bytes);
  const std::int32_t packed = _mm_cvtsi128_si32(bytes);
  std::memcpy(d, &packed, 4);
  d[3] = alpha;
#else
  d[3] = alpha;
  for (int c = 0; c < 3; ++c) d[c] = std::uint8_t(std::clamp(v[c] + 0.5f, 0.0f, top));
#endif
}

// The horizontal pass of one row of vertical sums into output pixels.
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
    storeClamped(even + odd, d);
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
  bytesToFloats(pixels, s.row.data(), columns);
  for (; s.begun < height && s.ty.first[std::size_t(s.begun)] <= sy; ++s.begun) {
    std::memset(s.sumsOf(s.begun), 0, s.rowFloats * sizeof(float));
  }
  // Up to four rows of sums in one pass over the row.
  for (int y = s.done; y < s.begun;) {
    const int n = std::min(4, s.begun - y);
    Floats4* sums[4] = {};
    float weights[4] = {};
    for (int k = 0; k < n; ++k) {
      sums[k] = reinterpret_cast<Floats4*>(s.sumsOf(y + k));
      weights[k] = s.ty.weightsOf(y + k)[sy - s.ty.first[std::size_t(y + k)]];
    }
    switch (n) {
      case 1: accumulate<1>(sums, weights, row, columns); break;
      case 2: accumulate<2>(sums, weights, row, columns); break;
      case 3: accumulate<3>(sums, weights, row, columns); break;
      default: accumulate<4>(sums, weights, row, columns); break;
    }
    y += n;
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
