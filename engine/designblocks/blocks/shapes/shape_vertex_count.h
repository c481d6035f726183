// The range in which polygon sides and star points are kept wherever they
// enter (a document's reader clamps them to it, a setter refuses a value
// outside it).
#pragma once

#include <algorithm>
#include <cstdint>

namespace qor::designblocks {

// The angular step 2π/n needs n ≥ 1, and beyond the upper bound the outline
// only grows without changing its look.
inline constexpr std::int32_t kMinShapeVertexCount = 1;
inline constexpr std::int32_t kMaxShapeVertexCount = 1024;
inline std::int32_t clampShapeVertexCount(std::int64_t count) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, kMinShapeVertexCount, kMaxShapeVertexCount));
}

}  // namespace qor::designblocks
