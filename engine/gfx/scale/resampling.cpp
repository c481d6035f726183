#include "engine/gfx/scale/resampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/gfx/scale/resampling_passes.h"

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

namespace {

using Taps = ScaleTaps;

// Four channels of one pixel as one vector; in place over rows of floats
// (which start at 16-byte boundaries) and of bytes.
using Pixel4 = float __attribute__((vector_size(16)));
using Floats4 = float __attribute__((vector_size(16), may_alias));
using Bytes4 = std::uint8_t __attribute__((vector_size(4), may_alias));
Pixel4 load4(const float* p) { return *reinterpret_cast<const Floats4*>(p); }

// One filtered pixel as bytes. Cubic filters overshoot: alpha is kept
// within [0, 255], the colours within [0, alpha], each rounded. With SSE2
// the four at once, to the same bytes: in the alpha lane, v + 0.5 within
// [0, alpha + 0.5] truncates to alpha.
void storeClamped(const Pixel4 v, std::uint8_t* d) {
  const std::uint8_t alpha = std::uint8_t(std::clamp(v[3], 0.0f, 255.0f) + 0.5f);
  const float top = float(alpha) + 0.5f;
#if defined(__SSE2__)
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

// The taps of the result's pixels [from, from + count) of `all`, their
// first source pixel counted from `srcFrom`; nothing where one reaches
// before it or to srcEnd or beyond.
std::optional<Taps> windowTaps(const Taps& all, int from, int count, int srcFrom, int srcEnd) {
  Taps t;
  t.first.reserve(std::size_t(count));
  for (int i = from; i < from + count; ++i) {
    const int first = all.first[std::size_t(i)], n = all.count[std::size_t(i)];
    if (first < srcFrom || first + n > srcEnd) return std::nullopt;
    t.first.push_back(first - srcFrom);
    t.count.push_back(n);
    t.offset.push_back(t.weights.size());
    const float* w = all.weightsOf(i);
    t.weights.insert(t.weights.end(), w, w + n);
    t.mostCount = std::max(t.mostCount, std::size_t(n));
  }
  return t;
}

}  // namespace

// With SSE2 four pixels at a time, their sums kept in registers over the
// rows.
void verticalPass(const std::uint8_t* const* rows, const float* weights, int count, float* sums, std::size_t columns,
                  std::size_t from) {
  std::size_t x = from;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= columns; x += 4) {
    __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), s2 = _mm_setzero_ps(), s3 = _mm_setzero_ps();
    for (int k = 0; k < count; ++k) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + 4 * x));
      const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
      const __m128 w = _mm_set1_ps(weights[k]);
      s0 = _mm_add_ps(s0, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero))));
      s1 = _mm_add_ps(s1, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero))));
      s2 = _mm_add_ps(s2, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero))));
      s3 = _mm_add_ps(s3, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero))));
    }
    float* out = sums + 4 * x;
    _mm_store_ps(out, s0);
    _mm_store_ps(out + 4, s1);
    _mm_store_ps(out + 8, s2);
    _mm_store_ps(out + 12, s3);
  }
#endif
  for (; x < columns; ++x) {
    Pixel4 sum{0, 0, 0, 0};
    for (int k = 0; k < count; ++k) {
      Bytes4 channels;
      std::memcpy(&channels, rows[k] + 4 * x, sizeof channels);
      sum += weights[k] * __builtin_convertvector(channels, Pixel4);
    }
    *reinterpret_cast<Floats4*>(sums + 4 * x) = sum;
  }
}

void horizontalPass(const float* sums, const ScaleTaps& tx, std::uint8_t* d, int width) {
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

}  // namespace detail

std::pair<int, int> sourceSpan(int srcSize, int dstSize, int from, int to, const CubicResampler& cubic) {
  if (srcSize < 1 || dstSize < 1) return {0, 0};
  detail::ScaleTaps t;
  try {
    t = detail::makeTaps(srcSize, dstSize, cubic);
  } catch (const std::bad_alloc&) {
    // All of the side reaches over all of it.
    return {0, srcSize};
  }
  int lo = srcSize, hi = 0;
  for (int i = std::max(0, from); i < std::min(to, dstSize); ++i) {
    lo = std::min(lo, t.first[std::size_t(i)]);
    hi = std::max(hi, t.first[std::size_t(i)] + t.count[std::size_t(i)]);
  }
  return lo < hi ? std::pair{lo, hi} : std::pair{0, 0};
}

// Output rows are made one at a time, each once its last source row is
// there: the vertical pass sums that row's source rows, kept as the bytes
// they came as, into one row of floats, and the horizontal pass filters it
// into the result. So the sums stay in registers over the source rows, and
// beside the result the scaler holds the source rows one output row reaches
// over and one row of sums.
struct RowScaler::State {
  detail::ScaleTaps tx, ty;
  std::size_t rowBytes = 0;
  // Source row y is kept in slot y % ringRows.
  std::size_t ringRows = 1;
  std::vector<std::uint8_t> ring;
  std::vector<float> sums;
  std::vector<const std::uint8_t*> rows;
  int done = 0, sy = 0;
  bool wide = false;
  Bitmap out;

  std::uint8_t* slot(int y) { return ring.data() + std::size_t(y) % ringRows * rowBytes; }

  // Output row y, from its source rows as `row(i)` gives source row i.
  template <typename Rows>
  void makeRow(int y, Rows&& row) {
    const int first = ty.first[std::size_t(y)], count = ty.count[std::size_t(y)];
    for (int k = 0; k < count; ++k) rows[std::size_t(k)] = row(first + k);
    std::uint8_t* target = out.data() + std::size_t(y) * out.rowBytes();
    if (wide) {
      detail::verticalPassWide(rows.data(), ty.weightsOf(y), count, sums.data(), rowBytes / 4);
      detail::horizontalPassWide(sums.data(), tx, target, out.width());
    } else {
      detail::verticalPass(rows.data(), ty.weightsOf(y), count, sums.data(), rowBytes / 4);
      detail::horizontalPass(sums.data(), tx, target, out.width());
    }
  }
};

RowScaler::RowScaler(std::unique_ptr<State> state) : state_(std::move(state)) {}
RowScaler::RowScaler(RowScaler&&) noexcept = default;
RowScaler& RowScaler::operator=(RowScaler&&) noexcept = default;
RowScaler::~RowScaler() = default;

std::uint64_t RowScaler::bytesPerColumn(int srcHeight, int height) {
  // A destination row's taps span at most 4 x the reduction + 3 rows.
  const double reduction = height > 0 ? std::max(1.0, double(srcHeight) / double(height)) : 1.0;
  const std::uint64_t rows = std::min<std::uint64_t>(std::uint64_t(std::ceil(4 * reduction)) + 3,
                                                     std::uint64_t(std::max(srcHeight, 1)));
  return rows * 4 + 4 * sizeof(float);
}

std::optional<RowScaler> RowScaler::make(int srcWidth, int srcHeight, int width, int height,
                                         const CubicResampler& cubic, ScalePasses passes) {
  return makeWindow(srcWidth, srcHeight, width, height, ScaleWindow{0, 0, width, height, 0, 0, srcWidth}, cubic,
                    passes);
}

std::optional<RowScaler> RowScaler::makeWindow(int srcWidth, int srcHeight, int width, int height,
                                               const ScaleWindow& window, const CubicResampler& cubic,
                                               ScalePasses passes) {
  if (srcWidth < 1 || srcHeight < 1 || width < 1 || height < 1) return std::nullopt;
  const ScaleWindow& w = window;
  if (w.left < 0 || w.top < 0 || w.width < 1 || w.height < 1 || w.left > width - w.width ||
      w.top > height - w.height || w.srcLeft < 0 || w.srcTop < 0 || w.srcWidth < 1 ||
      w.srcLeft > srcWidth - w.srcWidth || w.srcTop >= srcHeight) {
    return std::nullopt;
  }
  auto out = Bitmap::allocate(ImageInfo::makeN32Premul(w.width, w.height));
  if (!out) return std::nullopt;
  auto state = std::make_unique<State>();
  state->out = std::move(*out);
  state->wide = passes == ScalePasses::Fastest && detail::hasWidePasses();
  try {
    auto tx = detail::windowTaps(detail::makeTaps(srcWidth, width, cubic), w.left, w.width, w.srcLeft,
                                 w.srcLeft + w.srcWidth);
    auto ty = detail::windowTaps(detail::makeTaps(srcHeight, height, cubic), w.top, w.height, w.srcTop, srcHeight);
    if (!tx || !ty) return std::nullopt;
    state->tx = std::move(*tx);
    state->ty = std::move(*ty);
    state->rowBytes = std::size_t(w.srcWidth) * 4;
    state->ringRows = state->ty.mostCount;
    state->ring.resize(state->ringRows * state->rowBytes);
    state->sums.resize(std::size_t(w.srcWidth) * 4);
    state->rows.resize(state->ty.mostCount);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return RowScaler(std::move(state));
}

std::uint8_t* RowScaler::nextRow() { return state_->slot(state_->sy); }

void RowScaler::addRow(const std::uint8_t* pixels) {
  State& s = *state_;
  const int height = s.out.height();
  if (s.done >= height) return;
  const int sy = s.sy++;
  std::uint8_t* slot = s.slot(sy);
  if (pixels != slot) std::memcpy(slot, pixels, s.rowBytes);
  for (; s.done < height && s.ty.first[std::size_t(s.done)] + s.ty.count[std::size_t(s.done)] - 1 <= sy; ++s.done) {
    s.makeRow(s.done, [&s](int y) -> const std::uint8_t* { return s.slot(y); });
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
  // The source is whole: its rows are read where they are.
  const auto* pixels = static_cast<const std::uint8_t*>(n32.addr());
  for (int y = 0; y < height; ++y) {
    scaler->state_->makeRow(y, [&](int sy) { return pixels + std::size_t(sy) * n32.rowBytes(); });
  }
  return std::move(scaler->result());
}

}  // namespace qor::gfx
