#include "engine/gfx/codec/png_filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace qor::gfx {

namespace {

using Byte = std::uint8_t;

// The Paeth predictor in the form of the vector code: the neighbour nearest
// to a + b - c, preferring a, then b.
Byte paethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(b - c + a - c);
  const int least = std::min(pa, std::min(pb, pc));
  return Byte(pa == least ? a : (pb == least ? b : c));
}

void filterSub(const Byte* row, Byte* out, std::size_t length, std::size_t bpp) {
  for (std::size_t i = 0; i < std::min(bpp, length); ++i) out[i] = row[i];
  for (std::size_t i = bpp; i < length; ++i) out[i] = Byte(row[i] - row[i - bpp]);
}

void filterUp(const Byte* row, const Byte* previous, Byte* out, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) out[i] = Byte(row[i] - previous[i]);
}

void filterAverage(const Byte* row, const Byte* previous, Byte* out, std::size_t length, std::size_t bpp) {
  for (std::size_t i = 0; i < std::min(bpp, length); ++i) out[i] = Byte(row[i] - (previous[i] >> 1));
  for (std::size_t i = bpp; i < length; ++i) out[i] = Byte(row[i] - ((unsigned(row[i - bpp]) + previous[i]) >> 1));
}

#if defined(__SSE2__)
// Eight predictions in 16-bit lanes.
__m128i paethPredictorLanes(__m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i da = _mm_sub_epi16(b, c), db = _mm_sub_epi16(a, c), dc = _mm_add_epi16(da, db);
  const __m128i pa = _mm_max_epi16(da, _mm_sub_epi16(zero, da));
  const __m128i pb = _mm_max_epi16(db, _mm_sub_epi16(zero, db));
  const __m128i pc = _mm_max_epi16(dc, _mm_sub_epi16(zero, dc));
  const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
  const __m128i takeB = _mm_cmpeq_epi16(pb, least);
  const __m128i bOrC = _mm_or_si128(_mm_and_si128(takeB, b), _mm_andnot_si128(takeB, c));
  const __m128i takeA = _mm_cmpeq_epi16(pa, least);
  return _mm_or_si128(_mm_and_si128(takeA, a), _mm_andnot_si128(takeA, bOrC));
}

// Sixteen bytes at a time; returns where the scalar tail starts.
std::size_t filterPaethVector(const Byte* row, const Byte* previous, Byte* out, std::size_t length, std::size_t bpp) {
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = bpp;
  for (; i + 16 <= length; i += 16) {
    const auto load = [](const Byte* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i a = load(row + i - bpp), b = load(previous + i), c = load(previous + i - bpp);
    const __m128i low =
        paethPredictorLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i high =
        paethPredictorLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(load(row + i), _mm_packus_epi16(low, high)));
  }
  return i;
}
#else
std::size_t filterPaethVector(const Byte*, const Byte*, Byte*, std::size_t, std::size_t bpp) { return bpp; }
#endif

void filterPaeth(const Byte* row, const Byte* previous, Byte* out, std::size_t length, std::size_t bpp) {
  // The first pixel has no left neighbours: its prediction is the byte above.
  for (std::size_t i = 0; i < std::min(bpp, length); ++i) out[i] = Byte(row[i] - previous[i]);
  for (std::size_t i = filterPaethVector(row, previous, out, length, bpp); i < length; ++i) {
    out[i] = Byte(row[i] - paethPredictor(row[i - bpp], previous[i], previous[i - bpp]));
  }
}

// Undoing the filters in place: `row[i]` becomes its byte, the sum of its
// residual and its prediction from the bytes already undone.
void unfilterSub(Byte* row, std::size_t length, std::size_t bpp) {
  for (std::size_t i = bpp; i < length; ++i) row[i] = Byte(row[i] + row[i - bpp]);
}

void unfilterUp(Byte* row, const Byte* previous, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) row[i] = Byte(row[i] + previous[i]);
}

void unfilterAverage(Byte* row, const Byte* previous, std::size_t length, std::size_t bpp) {
  for (std::size_t i = 0; i < std::min(bpp, length); ++i) row[i] = Byte(row[i] + (previous[i] >> 1));
  for (std::size_t i = bpp; i < length; ++i) row[i] = Byte(row[i] + ((unsigned(row[i - bpp]) + previous[i]) >> 1));
}

void unfilterPaeth(Byte* row, const Byte* previous, std::size_t length, std::size_t bpp) {
  for (std::size_t i = 0; i < std::min(bpp, length); ++i) row[i] = Byte(row[i] + previous[i]);
  for (std::size_t i = bpp; i < length; ++i) {
    row[i] = Byte(row[i] + paethPredictor(row[i - bpp], previous[i], previous[i - bpp]));
  }
}

#if defined(__SSE2__)
// Pixels of three or four bytes are undone one pixel a step (the prediction
// of a byte needs the byte to its left undone first), each filter's step
// working on the pixel in the low lanes of a register, the row read and
// written sixteen bytes at a time: five pixels of three bytes or four of
// four from each load.
__m128i loadBytes(const Byte* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void storeBytes(Byte* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// left += residual.
struct SubStep {
  __m128i left = _mm_setzero_si128();
  __m128i step(__m128i residual, __m128i) { return left = _mm_add_epi8(residual, left); }
};

// left = residual + (left + above) / 2, rounded down. The mean rounded down
// is the complement of the rounded-up mean of the complements, so the step
// keeps the complement of left: two operations a pixel.
struct AverageStep {
  __m128i notLeft = _mm_set1_epi8(-1);
  __m128i step(__m128i residual, __m128i above) {
    notLeft = _mm_sub_epi8(_mm_avg_epu8(notLeft, _mm_xor_si128(above, _mm_set1_epi8(-1))), residual);
    return _mm_xor_si128(notLeft, _mm_set1_epi8(-1));
  }
};

// left = residual + the neighbour of left, above and upper left nearest to
// left + above - upper left (preferring left, then above), in 16-bit lanes;
// the upper left of a pixel is the above of the one before it. The three
// sums are made beside the choice, which picks one of them last.
template <typename Lanes>
struct PaethStep {
  __m128i left = _mm_setzero_si128(), upperLeft = _mm_setzero_si128();
  [[gnu::always_inline]] __m128i step(__m128i residualBytes, __m128i aboveBytes) {
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xff);
    const __m128i above = _mm_unpacklo_epi8(aboveBytes, zero), residual = _mm_unpacklo_epi8(residualBytes, zero);
    const __m128i fromAbove = _mm_sub_epi16(above, upperLeft), fromLeft = _mm_sub_epi16(left, upperLeft);
    const __m128i pa = Lanes::abs(fromAbove), pb = Lanes::abs(fromLeft);
    const __m128i pc = Lanes::abs(_mm_add_epi16(fromAbove, fromLeft));
    const __m128i notLeft = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notAbove = _mm_cmpgt_epi16(pb, pc);
    const __m128i withLeft = _mm_and_si128(_mm_add_epi16(residual, left), low);
    const __m128i withAbove = _mm_and_si128(_mm_add_epi16(residual, above), low);
    const __m128i withUpperLeft = _mm_and_si128(_mm_add_epi16(residual, upperLeft), low);
    left = Lanes::select(notLeft, Lanes::select(notAbove, withUpperLeft, withAbove), withLeft);
    upperLeft = above;
    return _mm_packus_epi16(left, left);
  }
};

struct Sse2Lanes {
  static __m128i abs(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
  // Where `when` is set, `yes`; else `no`.
  static __m128i select(__m128i when, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(when, yes), _mm_andnot_si128(when, no));
  }
};
// With AVX2's encodings: the absolute value and the blend in one
// instruction each, and three operands (no copies of registers).
#define QOR_AVX2 __attribute__((target("avx2")))
struct Avx2Lanes {
  QOR_AVX2 static __m128i abs(__m128i v) { return _mm_abs_epi16(v); }
  QOR_AVX2 static __m128i select(__m128i when, __m128i yes, __m128i no) { return _mm_blendv_epi8(no, yes, when); }
};

// The pixels of one load undone: each pixel's residual and above brought
// down to the low lanes, stepped, and put back in its place.
template <std::size_t Bpp, typename Step, int... K>
[[gnu::always_inline]] inline __m128i undoLoad(Step& step, __m128i residuals, __m128i above, std::integer_sequence<int, K...>) {
  const __m128i pixel = _mm_srli_si128(_mm_set1_epi8(-1), 16 - Bpp);
  __m128i out = _mm_setzero_si128();
  ((out = _mm_or_si128(out, _mm_slli_si128(_mm_and_si128(step.step(_mm_srli_si128(residuals, K * Bpp),
                                                                    _mm_srli_si128(above, K * Bpp)),
                                                          pixel),
                                           K * Bpp))),
   ...);
  return out;
}

template <std::size_t Bpp, typename Step>
void unfilterPixels(Byte* row, const Byte* previous, std::size_t length) {
  constexpr std::size_t kPixels = 16 / Bpp, kSpan = kPixels * Bpp;
  const auto pixels = std::make_integer_sequence<int, int(kPixels)>{};
  // The byte a span of fifteen leaves is the next load's first residual:
  // written back as it was.
  const __m128i spanned = _mm_srli_si128(_mm_set1_epi8(-1), 16 - kSpan);
  Step step;
  std::size_t i = 0;
  if (length >= 16) {
    __m128i residuals = loadBytes(row), above = loadBytes(previous);
    for (;;) {
      // The next load is taken before this one's store, which it overlaps
      // where the span is fifteen.
      const std::size_t next = i + kSpan;
      const bool more = next + 16 <= length;
      const __m128i nextResiduals = more ? loadBytes(row + next) : residuals;
      const __m128i nextAbove = more ? loadBytes(previous + next) : above;
      const __m128i out = undoLoad<Bpp>(step, residuals, above, pixels);
      storeBytes(row + i, _mm_or_si128(_mm_and_si128(spanned, out), _mm_andnot_si128(spanned, residuals)));
      i = next;
      if (!more) break;
      residuals = nextResiduals, above = nextAbove;
    }
  }
  // The last pixels, fewer than sixteen bytes, through a copy.
  if (i == length) return;
  alignas(16) Byte tail[16] = {}, tailAbove[16] = {};
  std::memcpy(tail, row + i, length - i);
  std::memcpy(tailAbove, previous + i, length - i);
  storeBytes(tail, undoLoad<Bpp>(step, loadBytes(tail), loadBytes(tailAbove), pixels));
  std::memcpy(row + i, tail, length - i);
}

template <std::size_t Bpp>
QOR_AVX2 __attribute__((flatten)) void unfilterPaethAvx2(Byte* row, const Byte* previous, std::size_t length) {
  unfilterPixels<Bpp, PaethStep<Avx2Lanes>>(row, previous, length);
}

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

template <std::size_t Bpp>
bool unfilterPixelsOf(PngFilter filter, Byte* row, const Byte* previous, std::size_t length) {
  switch (filter) {
    case PngFilter::Sub: unfilterPixels<Bpp, SubStep>(row, previous, length); return true;
    case PngFilter::Average: unfilterPixels<Bpp, AverageStep>(row, previous, length); return true;
    case PngFilter::Paeth:
      if (hasAvx2()) {
        unfilterPaethAvx2<Bpp>(row, previous, length);
      } else {
        unfilterPixels<Bpp, PaethStep<Sse2Lanes>>(row, previous, length);
      }
      return true;
    default: return false;
  }
}

// The pixel-at-a-time forms where the pixel size has one.
bool unfilterPixels(PngFilter filter, Byte* row, const Byte* previous, std::size_t length, std::size_t bpp) {
  if ((bpp != 3 && bpp != 4) || length % bpp != 0) return false;
  return bpp == 4 ? unfilterPixelsOf<4>(filter, row, previous, length)
                  : unfilterPixelsOf<3>(filter, row, previous, length);
}
#else
bool unfilterPixels(PngFilter, Byte*, const Byte*, std::size_t, std::size_t) { return false; }
#endif

std::uint64_t residualMagnitudes(const Byte* bytes, std::size_t length) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const int v = static_cast<signed char>(bytes[i]);
    sum += std::uint64_t(v < 0 ? -v : v);
  }
  return sum;
}

}  // namespace

bool unfilterPngRow(Byte type, Byte* row, const Byte* previous, std::size_t length, int pixelBytes) {
  if (type > Byte(PngFilter::Paeth)) return false;
  const auto filter = PngFilter(type);
  const auto bpp = std::size_t(pixelBytes);
  if (filter == PngFilter::None || unfilterPixels(filter, row, previous, length, bpp)) return true;
  switch (filter) {
    case PngFilter::Sub: unfilterSub(row, length, bpp); break;
    case PngFilter::Up: unfilterUp(row, previous, length); break;
    case PngFilter::Average: unfilterAverage(row, previous, length, bpp); break;
    default: unfilterPaeth(row, previous, length, bpp); break;
  }
  return true;
}

void applyPngFilter(PngFilter filter, const Byte* row, const Byte* previous, Byte* out, std::size_t length,
                    int pixelBytes) {
  const auto bpp = std::size_t(pixelBytes);
  *out++ = Byte(filter);
  switch (filter) {
    case PngFilter::None: std::memcpy(out, row, length); break;
    case PngFilter::Sub: filterSub(row, out, length, bpp); break;
    case PngFilter::Up: filterUp(row, previous, out, length); break;
    case PngFilter::Average: filterAverage(row, previous, out, length, bpp); break;
    case PngFilter::Paeth: filterPaeth(row, previous, out, length, bpp); break;
  }
}

PngFilter choosePngFilter(const Byte* row, const Byte* previous, Byte* scratch, std::size_t length, int pixelBytes) {
  PngFilter best = PngFilter::None;
  std::uint64_t least = residualMagnitudes(row, length);
  for (PngFilter filter : {PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}) {
    applyPngFilter(filter, row, previous, scratch, length, pixelBytes);
    const std::uint64_t cost = residualMagnitudes(scratch + 1, length);
    if (cost < least) least = cost, best = filter;
  }
  return best;
}

}  // namespace qor::gfx
