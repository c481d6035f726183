#include "engine/layout/offset_chain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qor::layout {

namespace {

// The exponent of the lowest set bit of a finite float that is not 0.
int lowestBitExponent(float value) {
  int exponent = 0;
  const float mantissa = std::frexp(value, &exponent);
  const auto whole = static_cast<std::uint32_t>(std::fabs(mantissa) * 16777216.0f);  // 2^24, exact
  return exponent - 24 + std::countr_zero(whole);
}

}  // namespace

void OffsetChain::push(glm::vec2 offset) {
  std::array<Axis, 2> next = prefixes_.back();
  for (int axis = 0; axis < 2; ++axis) {
    const float value = offset[axis];
    if (value == 0.0f || !std::isfinite(value)) continue;
    Axis& a = next[static_cast<std::size_t>(axis)];
    a.sum += value;
    a.magnitude += std::fabs(value);
    a.lowest = std::min(a.lowest, lowestBitExponent(value));
    ++a.moving;
  }
  prefixes_.push_back(next);
}

std::optional<OffsetChain::Sum> OffsetChain::exactSum(std::size_t from, int axis) const {
  const Axis& all = prefixes_.back()[static_cast<std::size_t>(axis)];
  const Axis& before = prefixes_[from][static_cast<std::size_t>(axis)];
  if (all.moving == before.moving) return Sum{};
  // Whatever offsets the chain holds below `from` count too: the test holds
  // for every part of a chain that passes it, and the sums of the chain are
  // then exact in doubles.
  if (!(all.magnitude <= double(std::numeric_limits<float>::max())) ||
      !(all.magnitude < std::ldexp(1.0, 24 + all.lowest))) {
    return std::nullopt;
  }
  return Sum{static_cast<float>(all.sum - before.sum), true};
}

}  // namespace qor::layout
