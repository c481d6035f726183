/*
 * Shrinks a picture by a power of two while its rows arrive, keeping one 64-bit word of channel
 * sums per result column. addRow adds a source row to the sums and tells when a row of blocks is
 * complete; takeRow divides the sums into pixels and clears them. The caller must take the row
 * before adding another, or the sums of two block rows mix and can pass 16 bits.
 */
#include "engine/gfx/scale/box_rows.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor::gfx {

namespace {

// A pixel's channels in the four 16-bit lanes of a word, in their order.
std::uint64_t lanes(const std::uint8_t* p) {
  return std::uint64_t(p[0]) | std::uint64_t(p[1]) << 16 | std::uint64_t(p[2]) << 32 | std::uint64_t(p[3]) << 48;
}

// The sums of `count` pixels from `p`.
std::uint64_t sumOf(const std::uint8_t* p, int count) {
  std::uint64_t sum = 0;
  for (int i = 0; i < count; ++i) sum += lanes(p + std::size_t(i) * 4);
  return sum;
}

// Each whole block's row of `step` pixels added to its column's sums.
void addWholeBlocks(const std::uint8_t* row, std::uint64_t* sums, int blocks, int step) {
  // j is shared by the loops: the vector code takes the blocks it can, and the plain loop at the
  // end finishes the rest, such as the last of an odd number of blocks at step 2.
  int j = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  if (step == 2) {
    // Two blocks from four pixels at a time.
    for (; j + 2 <= blocks; j += 2) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + std::size_t(j) * 8));
      const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
      // lo holds pixels 0 and 1, hi pixels 2 and 3. Regrouped as 0, 2 and 1, 3, one addition gives
      // 0 + 1 and 2 + 3, the sums of two neighbouring blocks.
      const __m128i pairs = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
      auto* at = reinterpret_cast<__m128i*>(sums + j);
      _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), pairs));
    }
  } else {
    for (; j < blocks; ++j) {
      const std::uint8_t* p = row + std::size_t(j) * std::size_t(step) * 4;
      __m128i acc = zero;
      // Four pixels are read at a time, which fits because the steps left here are 4, 8 and 16.
      for (int i = 0; i < step; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + std::size_t(i) * 4));
        acc = _mm_add_epi16(acc, _mm_add_epi16(_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)));
      }
      // acc holds two partial sums, one in each half; folding the upper onto the lower gives the
      // block's sum for this row.
      acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 8));
      auto* at = reinterpret_cast<__m128i*>(sums + j);
      _mm_storel_epi64(at, _mm_add_epi16(_mm_loadl_epi64(at), acc));
    }
  }
#endif
  for (; j < blocks; ++j) sums[j] += sumOf(row + std::size_t(j) * std::size_t(step) * 4, step);
}

// The mean of `count` pixels whose sums are `sum`, into the pixel at `out`.
void putMean(std::uint64_t sum, unsigned count, std::uint8_t* out) {
  for (int lane = 0; lane < 4; ++lane) {
    const unsigned s = unsigned(sum >> (16 * lane)) & 0xFFFFu;
    // Adding half the count rounds to the nearest: a sum of 5 over 3 pixels gives (5 + 1) / 3 = 2.
    out[lane] = std::uint8_t((s + count / 2) / count);
  }
}

}  // namespace

int BoxRowReducer::reducedSide(int side, int step) { return side / step + (side % step != 0 ? 1 : 0); }

std::optional<BoxRowReducer> BoxRowReducer::make(int width, int height, int step) {
  // The step must be a power of two because addRow and takeRow divide by shifting.
  if (width <= 0 || height <= 0 || step < 2 || step > kMaxStep || !std::has_single_bit(unsigned(step))) {
    return std::nullopt;
  }
  BoxRowReducer reducer;
  reducer.width_ = width, reducer.height_ = height, reducer.step_ = step;
  reducer.shift_ = std::countr_zero(unsigned(step));
  reducer.outWidth_ = reducedSide(width, step), reducer.outHeight_ = reducedSide(height, step);
  reducer.sums_.assign(std::size_t(reducer.outWidth_), 0);
  return reducer;
}

bool BoxRowReducer::addRow(const std::uint8_t* row) {
  // A width of 10 at step 4 has 2 whole blocks and a rest of 2 pixels, which go to the third
  // column's sums.
  const int whole = width_ >> shift_, rest = width_ - (whole << shift_);
  addWholeBlocks(row, sums_.data(), whole, step_);
  if (rest > 0) sums_[std::size_t(whole)] += sumOf(row + std::size_t(whole << shift_) * 4, rest);
  ++rowsIn_, ++blockRows_;
  // The last source row completes a row of blocks even when fewer than step_ rows went into it.
  return blockRows_ == step_ || rowsIn_ == height_;
}

void BoxRowReducer::takeRow(std::uint8_t* out) {
  const int whole = width_ >> shift_, rest = width_ - (whole << shift_);
  const int rows = blockRows_;
  if (rows == step_) {
    // A whole block's count is a power of two.
    const int shift = 2 * shift_;
    const std::uint64_t half = 0x0001000100010001u << (shift - 1);
    for (int j = 0; j < whole; ++j) {
      // (Lanes of at most 65280 plus half a count: no carry between them.)
      const std::uint64_t m = ((sums_[std::size_t(j)] + half) >> shift) & 0x00FF00FF00FF00FFu;
      const std::uint32_t pixel = std::uint32_t(m & 0xFF) | std::uint32_t(m >> 8 & 0xFF00) |
                                  std::uint32_t(m >> 16 & 0xFF0000) | std::uint32_t(m >> 24 & 0xFF000000);
      std::memcpy(out + std::size_t(j) * 4, &pixel, 4);
    }
  } else {
    // The bottom blocks are short here: 3 rows at step 4 make 12 pixels, which no shift can divide
    // by.
    for (int j = 0; j < whole; ++j) putMean(sums_[std::size_t(j)], unsigned(step_ * rows), out + std::size_t(j) * 4);
  }
  if (rest > 0) putMean(sums_[std::size_t(whole)], unsigned(rest * rows), out + std::size_t(whole) * 4);
  std::fill(sums_.begin(), sums_.end(), 0);
  blockRows_ = 0;
}

}  // namespace qor::gfx
