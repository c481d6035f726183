// Seeded random numbers for the drawing layer's tests of pictures.
#pragma once

#include <random>

namespace qor::gfx {

using Random = std::mt19937;

inline float uniformIn(Random& random, float lo, float hi) {
  return std::uniform_real_distribution<float>(lo, hi)(random);
}
inline int intIn(Random& random, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

}  // namespace qor::gfx
