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

namespace {

// The position of the earliest collected value in the run of values equal
// to values[pos].
int earliestOfRun(const std::vector<SnapValue>& values, std::size_t pos) {
  const float value = values[pos].value;
  std::size_t best = pos;
  for (std::size_t i = pos; i < values.size() && values[i].value == value; ++i) {
    if (values[i].index < values[best].index) best = i;
  }
  for (std::size_t i = pos; i > 0 && values[i - 1].value == value; --i) {
    if (values[i - 1].index < values[best].index) best = i - 1;
  }
  return static_cast<int>(best);
}

}  // namespace

// Only the nearest value below and the nearest at or above the reference can
// be the answer, so a crowded list costs one search and the two runs of
// equal values, not a walk over every value within the threshold.
int nearestSnapValue(const std::vector<SnapValue>& values, float reference, float threshold) {
  const auto above = std::lower_bound(values.begin(), values.end(), reference,
                                      [](const SnapValue& v, float x) { return v.value < x; });
  int best = -1;
  float bestDistance = threshold;
  auto consider = [&](std::size_t pos) {
    const int candidate = earliestOfRun(values, pos);
    const float distance = std::abs(values[candidate].value - reference);
    const bool closer = distance < bestDistance;
    const bool earlierTie = best >= 0 && distance == bestDistance && values[candidate].index < values[best].index;
    if (closer || earlierTie) {
      best = candidate;
      bestDistance = distance;
    }
  };
  const auto pos = static_cast<std::size_t>(above - values.begin());
  if (pos < values.size()) consider(pos);
  if (pos > 0) consider(pos - 1);
  return best;
}

}  // namespace qor::snapping
