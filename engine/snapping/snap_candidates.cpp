#include "engine/snapping/snap_candidates.h"

#include <algorithm>
#include <cmath>

namespace qor::snapping {

namespace {

void sortValues(std::vector<SnapValue>& values) {
  std::sort(values.begin(), values.end(), [](const SnapValue& a, const SnapValue& b) {
    return a.value < b.value || (a.value == b.value && a.index < b.index);
  });
}

}  // namespace

void indexSnapCandidates(SnapCandidates& c, glm::vec2 size) {
  c.verticalX.clear();
  c.horizontalY.clear();
  c.alongY.clear();
  c.alongX.clear();
  for (std::uint32_t i = 0; i < c.points.size(); ++i) {
    const SnapPoint& p = c.points[i];
    if (p.axis.x == 0.0f) c.verticalX.push_back({p.position.x, i});
    if (p.axis.x != 0.0f) c.horizontalY.push_back({p.position.y, i});
    if (p.axis == glm::vec2(0.0f, 1.0f)) c.alongY.push_back({p.position.x - p.fraction * size.x, i});
    if (p.axis == glm::vec2(1.0f, 0.0f)) c.alongX.push_back({p.position.y - p.fraction * size.y, i});
  }
  sortValues(c.verticalX);
  sortValues(c.horizontalY);
  sortValues(c.alongY);
  sortValues(c.alongX);
  c.sortedForSize = size;
}

int nearestSnapValue(const std::vector<SnapValue>& values, float reference, float threshold) {
  const auto first = std::lower_bound(values.begin(), values.end(), reference - threshold,
                                      [](const SnapValue& v, float x) { return v.value < x; });
  int best = -1;
  float bestDistance = threshold;
  for (auto it = first; it != values.end() && it->value <= reference + threshold; ++it) {
    const float distance = std::abs(it->value - reference);
    const bool closer = distance < bestDistance;
    const bool earlierTie = best >= 0 && distance == bestDistance && it->index < values[best].index;
    if (closer || earlierTie) {
      best = static_cast<int>(it - values.begin());
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace qor::snapping
