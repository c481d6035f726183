// The world box that a block and the blocks below it cover.
#pragma once

#include <algorithm>
#include <limits>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::operations {

// A world-space box by its minimum and maximum corners; the empty box has
// +inf minima and -inf maxima.
struct SubtreeBoundingBox {
  float minX = std::numeric_limits<float>::infinity();
  float minY = std::numeric_limits<float>::infinity();
  float maxX = -std::numeric_limits<float>::infinity();
  float maxY = -std::numeric_limits<float>::infinity();

  // Both extents positive (false for any NaN).
  bool isProper() const { return minX < maxX && minY < maxY; }
  void include(const SubtreeBoundingBox& other) {
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
  }
  bool operator==(const SubtreeBoundingBox&) const = default;
};

// The world box that the block and its non-generated descendants cover
// (each taken only when its own box is proper); the empty box when none is,
// or when the block is not live.
SubtreeBoundingBox getSubtreeBoundingBox(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::operations
