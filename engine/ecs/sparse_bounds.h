// The bounds of a storage's sparse index (entity index -> packed position).
#pragma once

#include <algorithm>
#include <cstdint>

namespace qor::ecs {

// The lowest and highest entity index a sparse index may hold an entry
// for: every index with an entry lies within them (they may be wider than the
// entries, as removals leave them). Empty when low > high.
struct SparseBounds {
  std::uint32_t low = 0xFFFFFFFFu;
  std::uint32_t high = 0;

  void include(std::uint32_t index) {
    low = std::min(low, index);
    high = std::max(high, index);
  }
  void reset() { *this = SparseBounds{}; }
};

}  // namespace qor::ecs
