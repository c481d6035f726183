// The two passes of the cubic resampling (resampling.h) over premultiplied
// BGRA pixels, for the resampler's own use: the vertical pass sums the
// source rows an output row reaches over, each times its weight, into a row
// of floats (one per channel), and the horizontal pass filters that row into
// output pixels. Both come portable and, where the processor has AVX2, eight
// floats at a time; each lane is multiplied and added as in the portable
// passes and in the same order (never fused into one rounding), so the two
// give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::gfx::detail {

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

// sums[4x + c] = the sum over k < count of weights[k] * rows[k][4x + c], added
// in the order of k from 0, for the pixels x from `from` below `columns`.
// `sums` starts at a 16-byte boundary.
void verticalPass(const std::uint8_t* const* rows, const float* weights, int count, float* sums, std::size_t columns,
                  std::size_t from = 0);
// Output pixel x of `width`: the sums of its taps from `tx` times their
// weights, the even and the odd taps added apart and then together, clamped
// to premultiplied bytes and rounded.
void horizontalPass(const float* sums, const ScaleTaps& tx, std::uint8_t* out, int width);

// Whether the processor runs the passes below.
bool hasWidePasses();
void verticalPassWide(const std::uint8_t* const* rows, const float* weights, int count, float* sums,
                      std::size_t columns);
void horizontalPassWide(const float* sums, const ScaleTaps& tx, std::uint8_t* out, int width);

}  // namespace qor::gfx::detail
