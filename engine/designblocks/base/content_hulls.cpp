#include "engine/designblocks/base/content_hulls.h"

#include <algorithm>
#include <cstddef>

namespace qor::layout::tree {

namespace {

// Positive when o, a, b turn counter-clockwise (worked out in doubles, where
// the differences of floats of like size are exact).
double cross(const glm::vec2& o, const glm::vec2& a, const glm::vec2& b) {
  return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
         (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

}  // namespace

void ContentHulls::clear() {
  points_.clear();
  ranges_.clear();
}

std::span<const glm::vec2> ContentHulls::of(ecs::Entity block) const {
  const auto found = ranges_.find(block);
  if (found == ranges_.end()) return {};
  return std::span<const glm::vec2>(points_).subspan(found->second.first, found->second.second);
}

void ContentHulls::record(ecs::Entity block, std::vector<glm::vec2>& points) {
  convexHull(points, scratch_);
  const auto start = static_cast<std::uint32_t>(points_.size());
  points_.insert(points_.end(), points.begin(), points.end());
  ranges_[block] = {start, static_cast<std::uint32_t>(points.size())};
}

// Andrew's monotone chain: the lower hull left to right, then the upper one
// right to left.
void convexHull(std::vector<glm::vec2>& points, std::vector<glm::vec2>& scratch) {
  std::sort(points.begin(), points.end(),
            [](const glm::vec2& a, const glm::vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() < 3) return;
  std::vector<glm::vec2>& hull = scratch;
  hull.resize(2 * points.size());
  std::size_t k = 0;
  for (const glm::vec2& p : points) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0.0) --k;
    hull[k++] = p;
  }
  const std::size_t lower = k + 1;
  for (std::size_t i = points.size() - 1; i-- > 0;) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0) --k;
    hull[k++] = points[i];
  }
  hull.resize(k - 1);
  points.swap(hull);
}

}  // namespace qor::layout::tree
