// Whether floats hold the same bits: the comparison of values that a
// document keeps as they are, where -0 and 0 differ (a save writes the
// sign, and a change from one to the other is a change) and a NaN is the
// same as itself.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace qor::types {

inline bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

inline bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return std::ranges::equal(a, b, [](float x, float y) { return sameBits(x, y); });
}

}  // namespace qor::types
