/*
 * Compares two Yoga styles field by field and stops at the first difference. Enumerations are
 * compared with ==, while the floats go through sameFloat, alone or inside a YGValue or an array
 * of them, so no tolerance enters at any level.
 */
#include "engine/layout/yoga_style_identity.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstddef>

namespace qor::layout {

namespace {

// The same bits: -0 is not 0, and a NaN equals only the same NaN.
bool sameFloat(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// The unit counts too, so 50 points and 50 percent differ; two values with the same unit and the
// same NaN are equal.
bool sameValue(const YGValue& a, const YGValue& b) { return a.unit == b.unit && sameFloat(a.value, b.value); }

template <std::size_t N>
bool sameValues(const std::array<YGValue, N>& a, const std::array<YGValue, N>& b) {
  for (std::size_t i = 0; i < N; ++i) {
    if (!sameValue(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace

// The fields are listed by hand: a field not named here can change without this function returning
// false.
bool sameStyleExactly(const YGStyle& a, const YGStyle& b) {
  return a.direction == b.direction && a.flexDirection == b.flexDirection && a.justifyContent == b.justifyContent &&
         a.alignContent == b.alignContent && a.alignItems == b.alignItems && a.alignSelf == b.alignSelf &&
         a.positionType == b.positionType && a.flexWrap == b.flexWrap && a.overflow == b.overflow &&
         a.display == b.display && sameFloat(a.flex, b.flex) && sameFloat(a.flexGrow, b.flexGrow) &&
         sameFloat(a.flexShrink, b.flexShrink) && sameValue(a.flexBasis, b.flexBasis) &&
         sameValues(a.margin, b.margin) && sameValues(a.position, b.position) && sameValues(a.padding, b.padding) &&
         sameValues(a.border, b.border) && sameValues(a.dimensions, b.dimensions) &&
         sameValues(a.minDimensions, b.minDimensions) && sameValues(a.maxDimensions, b.maxDimensions) &&
         sameFloat(a.aspectRatio, b.aspectRatio);
}

}  // namespace qor::layout
