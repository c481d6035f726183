// The outlines of what groups and tracks hold: for a group, the convex hull
// of the corners of the blocks inside it (through its nested groups and
// tracks), in the coordinates of its reference ancestor, which a group and
// everything inside it share; worked out in a pass for the groups that a
// group turned against them holds. Such a group measures the hull in its own
// axes, not the held group's box: a box of a turned box grows with every
// level (a square turned by 0.2 by 1.18), and a deep chain's frames, and the
// pivots taken from them, were then far larger than what they hold and lost
// its place to float rounding.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"

namespace qor::layout::tree {

class ContentHulls {
 public:
  // Forgets every hull (keeping the storage).
  void clear();
  // Whether the block's hull was recorded in this pass (an empty one too).
  bool has(ecs::Entity block) const { return ranges_.contains(block); }
  // The hull recorded for the block in this pass; empty when there is none.
  std::span<const glm::vec2> of(ecs::Entity block) const;
  // Records the convex hull of `points` (which it reorders) for the block:
  // empty points record that no hull describes it.
  void record(ecs::Entity block, std::vector<glm::vec2>& points);

 private:
  std::vector<glm::vec2> points_;
  std::vector<glm::vec2> scratch_;
  std::unordered_map<ecs::Entity, std::pair<std::uint32_t, std::uint32_t>> ranges_;
};

// Replaces the points by the corners of their convex hull, counter-clockwise
// from the lowest x (and y): points on its edges and repeated points are left
// out; `scratch` is storage it may use. The points must be finite.
void convexHull(std::vector<glm::vec2>& points, std::vector<glm::vec2>& scratch);

}  // namespace qor::layout::tree
