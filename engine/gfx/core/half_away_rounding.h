// Rounding to whole numbers as std::round rounds (halves away from zero,
// the sign kept), inline: the call of the library's was a part of the time
// of writing and growing outlines of many thousands of points.
#pragma once

#include <cmath>

namespace qor::gfx {

// std::round(v), computed in place below 2^52 (beyond it, where every
// double is a whole number or half of one, and for what is not a number,
// by std::round).
inline double roundHalfAway(double v) {
  if (!(std::abs(v) < 0x1p52)) return std::round(v);
  const double whole = double(static_cast<long long>(v));
  const double fraction = v - whole;
  return std::copysign(whole + double(fraction >= 0.5) - double(fraction <= -0.5), v);
}

}  // namespace qor::gfx
