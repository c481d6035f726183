#include "engine/gfx/codec/jpeg_idct_2x2.h"

#include <algorithm>
#include <cstddef>

namespace qor::gfx {

namespace {

// The odd terms' weights at 13 fraction bits: sqrt(2) times the sums of the
// cosines of the terms 1, 3, 5 and 7 with the signs a sample at a quarter
// of the block takes.
constexpr std::int64_t kOdd1 = 29692, kOdd3 = -10426, kOdd5 = 6967, kOdd7 = -5906;

// Down to 32 bits, wrapping around.
std::int32_t wrap(std::int64_t v) { return std::int32_t(std::uint32_t(std::uint64_t(v))); }

std::int64_t saturate16(std::int32_t v) { return std::clamp<std::int32_t>(v, -32768, 32767); }

// (even + odd) and (even - odd), rounded and shifted down by `shift`.
std::array<std::int32_t, 2> butterfly(std::int32_t even, std::int64_t odd, int shift) {
  const std::int64_t half = std::int64_t(1) << (shift - 1);
  return {wrap(even + odd + half) >> shift, wrap(even - odd + half) >> shift};
}

}  // namespace

std::array<std::uint8_t, 4> jpegIdct2x2(const Idct2x2Terms& terms) {
  // The columns first: each gives its value at the top and the bottom half.
  std::array<std::array<std::int32_t, 5>, 2> rows{};
  for (std::size_t c = 0; c < 5; ++c) {
    const auto at = [&](std::size_t r) { return std::int64_t(terms[5 * r + c]); };
    const std::int64_t odd = kOdd1 * at(1) + kOdd3 * at(2) + kOdd5 * at(3) + kOdd7 * at(4);
    const auto [top, bottom] = butterfly(std::int32_t(at(0) * 32768), odd, 13);
    rows[0][c] = top;
    rows[1][c] = bottom;
  }
  std::array<std::uint8_t, 4> out{};
  for (std::size_t r = 0; r < 2; ++r) {
    const auto& row = rows[r];
    const std::int64_t odd =
        kOdd1 * saturate16(row[1]) + kOdd3 * saturate16(row[2]) + kOdd5 * saturate16(row[3]) + kOdd7 * saturate16(row[4]);
    const auto [left, right] = butterfly(wrap(std::int64_t(std::uint32_t(row[0]) << 15)), odd, 20);
    out[2 * r] = std::uint8_t(std::clamp(left, -128, 127) + 128);
    out[2 * r + 1] = std::uint8_t(std::clamp(right, -128, 127) + 128);
  }
  return out;
}

std::uint8_t jpegIdct2x2Flat(std::int16_t dc) {
  // The first pass gives 4 x dc (exactly) at the first column, 0 elsewhere.
  const std::int32_t first = std::int32_t(dc) * 4;
  const std::int32_t sample = wrap(std::int64_t(wrap(std::int64_t(std::uint32_t(first) << 15))) + (1 << 19)) >> 20;
  return std::uint8_t(std::clamp(sample, -128, 127) + 128);
}

}  // namespace qor::gfx
