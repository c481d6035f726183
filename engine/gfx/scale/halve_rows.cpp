#include "engine/gfx/scale/halve_rows.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor::gfx {

namespace {

// A pixel's four channels spread over the four 16-bit lanes of a word
// (channels 0 and 2 in the low half, 1 and 3 in the high half), so that
// sums of a few pixels do not carry from one channel into the next.
std::uint64_t spread(std::uint32_t pixel) {
  return std::uint64_t(pixel & 0x00FF00FFu) | std::uint64_t(pixel & 0xFF00FF00u) << 24;
}

// Four spread pixels' rounded average, packed back into one pixel.
std::uint32_t averageOfFour(std::uint64_t sum) {
  const std::uint64_t lanes = ((sum + 0x0002000200020002u) >> 2) & 0x00FF00FF00FF00FFu;
  return std::uint32_t(lanes) | std::uint32_t(lanes >> 24);
}

}  // namespace

void halveRows(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out, int width) {
  int x = 0;
#if defined(__SSE2__)
  // Four target pixels at a time: the channels widened to 16 bits, the two
  // rows added, then each pixel to its right-hand neighbour.
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  const auto pairs = [&](const std::uint8_t* a, const std::uint8_t* b) {
    const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(ra, zero), _mm_unpacklo_epi8(rb, zero));
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(ra, zero), _mm_unpackhi_epi8(rb, zero));
    const __m128i sum = _mm_unpacklo_epi64(_mm_add_epi16(lo, _mm_srli_si128(lo, 8)),
                                           _mm_add_epi16(hi, _mm_srli_si128(hi, 8)));
    return _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
  };
  for (; x + 4 <= width; x += 4) {
    const std::size_t at = std::size_t(x) * 8;
    const __m128i first = pairs(top + at, bottom + at), second = pairs(top + at + 16, bottom + at + 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::size_t(x) * 4), _mm_packus_epi16(first, second));
  }
#endif
  for (; x < width; ++x) {
    std::uint32_t a[2], b[2];
    std::memcpy(a, top + std::size_t(x) * 8, 8);
    std::memcpy(b, bottom + std::size_t(x) * 8, 8);
    const std::uint32_t pixel = averageOfFour(spread(a[0]) + spread(a[1]) + spread(b[0]) + spread(b[1]));
    std::memcpy(out + std::size_t(x) * 4, &pixel, 4);
  }
}

}  // namespace qor::gfx
