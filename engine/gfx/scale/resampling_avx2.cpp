// The resampling passes eight floats at a time, for processors with AVX2
// (resampling_passes.h). They are compiled for AVX2 alone, without fused
// multiply-adds, and run only where the processor has it.
#include <cstring>

#include "engine/gfx/scale/resampling_passes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qor::gfx::detail {

#if defined(__x86_64__)

namespace {

#define QOR_AVX2 __attribute__((target("avx2")))

// Two pixels' channels as floats.
QOR_AVX2 inline __m256 widenTwoPixels(const std::uint8_t* p) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// w[k] in the low half, w[k + 1] in the high half.
QOR_AVX2 inline __m256 weightPair(const float* w) {
  const __m256i halves = _mm256_set_epi32(1, 1, 1, 1, 0, 0, 0, 0);
  return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(w)))),
                                  halves);
}

// The taps of one output pixel two at a time: the even taps' sum in the low
// half, the odd taps' in the high half; `k` ends at the last tap of an odd
// count, or at n.
QOR_AVX2 inline __m256 tapPairs(const float* w, const float* p, int n, int& k) {
  __m256 sum = _mm256_setzero_ps();
  for (k = 0; k + 1 < n; k += 2) sum = _mm256_add_ps(sum, _mm256_mul_ps(weightPair(w + k), _mm256_loadu_ps(p + 4 * k)));
  return sum;
}

// The pixel's total as the portable pass adds it: the last tap of an odd
// count to the even taps' sum, then the odd taps' sum.
QOR_AVX2 inline __m128 tapsTotal(__m256 sum, const float* w, const float* p, int n, int k) {
  __m128 even = _mm256_castps256_ps128(sum);
  if (k < n) even = _mm_add_ps(even, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_load_ps(p + 4 * k)));
  return _mm_add_ps(even, _mm256_extractf128_ps(sum, 1));
}

// Two filtered pixels as bytes, clamped as the portable pass clamps one:
// the rounded alpha is the floor of the clamped alpha + 0.5, and a colour
// below 0 truncates to 0 or less, which packing to bytes makes 0.
QOR_AVX2 inline void storeTwoClamped(__m128 first, __m128 second, std::uint8_t* d) {
  const __m256 v = _mm256_set_m128(second, first);
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 alpha = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
  __m256 top = _mm256_add_ps(_mm256_floor_ps(_mm256_add_ps(alpha, half)), half);
  top = _mm256_permute_ps(top, _MM_SHUFFLE(3, 3, 3, 3));
  __m256i bytes = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_add_ps(v, half), top));
  bytes = _mm256_packs_epi32(bytes, bytes);
  bytes = _mm256_packus_epi16(bytes, bytes);
  bytes = _mm256_permutevar8x32_epi32(bytes, _mm256_set_epi32(0, 0, 0, 0, 0, 0, 4, 0));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(bytes));
}

QOR_AVX2 inline __m128 filteredPixel(const float* w, const float* p, int n) {
  int k = 0;
  const __m256 sum = tapPairs(w, p, n, k);
  return tapsTotal(sum, w, p, n, k);
}

}  // namespace

bool hasWidePasses() { return __builtin_cpu_supports("avx2"); }

// Eight pixels at a time, their sums kept in registers over the rows.
QOR_AVX2 void verticalPassWide(const std::uint8_t* const* rows, const float* weights, int count, float* sums,
                               std::size_t columns) {
  std::size_t x = 0;
  for (; x + 8 <= columns; x += 8) {
    __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
    for (int k = 0; k < count; ++k) {
      const std::uint8_t* p = rows[k] + 4 * x;
      const __m256 w = _mm256_broadcast_ss(weights + k);
      s0 = _mm256_add_ps(s0, _mm256_mul_ps(w, widenTwoPixels(p)));
      s1 = _mm256_add_ps(s1, _mm256_mul_ps(w, widenTwoPixels(p + 8)));
      s2 = _mm256_add_ps(s2, _mm256_mul_ps(w, widenTwoPixels(p + 16)));
      s3 = _mm256_add_ps(s3, _mm256_mul_ps(w, widenTwoPixels(p + 24)));
    }
    float* out = sums + 4 * x;
    _mm256_storeu_ps(out, s0);
    _mm256_storeu_ps(out + 8, s1);
    _mm256_storeu_ps(out + 16, s2);
    _mm256_storeu_ps(out + 24, s3);
  }
  verticalPass(rows, weights, count, sums, columns, x);
}

// Two pixels at a time, so that their chains of additions overlap.
QOR_AVX2 void horizontalPassWide(const float* sums, const ScaleTaps& tx, std::uint8_t* d, int width) {
  const auto taps = [&](int x) { return sums + std::size_t(tx.first[std::size_t(x)]) * 4; };
  int x = 0;
  for (; x + 1 < width; x += 2, d += 8) {
    const int n = tx.count[std::size_t(x)];
    const float* w0 = tx.weightsOf(x);
    const float* w1 = tx.weightsOf(x + 1);
    const float* p0 = taps(x);
    const float* p1 = taps(x + 1);
    if (n != tx.count[std::size_t(x + 1)]) {
      storeTwoClamped(filteredPixel(w0, p0, n), filteredPixel(w1, p1, tx.count[std::size_t(x + 1)]), d);
      continue;
    }
    __m256 sum0 = _mm256_setzero_ps(), sum1 = _mm256_setzero_ps();
    int k = 0;
    for (; k + 1 < n; k += 2) {
      sum0 = _mm256_add_ps(sum0, _mm256_mul_ps(weightPair(w0 + k), _mm256_loadu_ps(p0 + 4 * k)));
      sum1 = _mm256_add_ps(sum1, _mm256_mul_ps(weightPair(w1 + k), _mm256_loadu_ps(p1 + 4 * k)));
    }
    storeTwoClamped(tapsTotal(sum0, w0, p0, n, k), tapsTotal(sum1, w1, p1, n, k), d);
  }
  if (x < width) {
    const __m128 last = filteredPixel(tx.weightsOf(x), taps(x), tx.count[std::size_t(x)]);
    std::uint8_t both[8];
    storeTwoClamped(last, last, both);
    std::memcpy(d, both, 4);
  }
}

#undef QOR_AVX2

#else

bool hasWidePasses() { return false; }

void verticalPassWide(const std::uint8_t* const* rows, const float* weights, int count, float* sums,
                      std::size_t columns) {
  verticalPass(rows, weights, count, sums, columns);
}

void horizontalPassWide(const float* sums, const ScaleTaps& tx, std::uint8_t* out, int width) {
  horizontalPass(sums, tx, out, width);
}

#endif

}  // namespace qor::gfx::detail
