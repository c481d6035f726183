#include "engine/snapping/snap_candidates.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/vector_relational.hpp>

#include "engine/designblocks/model/transform_math.h"

namespace qor::snapping {

SnapLine worldGuide(const SnapPoint& p, const ToWorld& toWorld) {
  SnapLine line;
  line.point = toWorld.point(p.position);
  line.direction = toWorld.direction(p.axis);
  line.hasExtent = p.hasGuideSegment;
  if (p.hasGuideSegment) line.targetStart = toWorld.point(p.guideStart), line.targetEnd = toWorld.point(p.guideEnd);
  line.hasSourceExtent = p.hasElementSegment;
  if (p.hasElementSegment) line.sourceStart = toWorld.point(p.elementStart), line.sourceEnd = toWorld.point(p.elementEnd);
  line.isPageLine = p.isPageSnapPoint;
  line.isGridLine = p.isGridLine;
  line.isCenter = p.isCenterLine;
  line.isPoint = p.isPointSnap;
  return line;
}

namespace {

void sortList(SnapList& list, const SnapCandidates& c) {
  auto& values = list.values;
  std::sort(values.begin(), values.end(), [](const SnapValue& a, const SnapValue& b) {
    return a.value < b.value || (a.value == b.value && a.index < b.index);
  });
  list.shown.valid = false;
  list.guides.clear();
  list.guides.reserve(values.size());
  for (const SnapValue& v : values) {
    const SnapPoint& p = c.points[v.index];
    list.guides.push_back({worldGuide(p, c.toWorld), p.guideStart, p.axis == glm::vec2(0.0f, 1.0f)});
  }
}

}  // namespace

void indexSnapCandidates(SnapCandidates& c, const glm::mat4& screen) {
  c.screen = screen;
  c.toWorld = ToWorld(types::invertTransform(screen));
  c.verticalX.values.clear();
  c.horizontalY.values.clear();
  for (std::uint32_t i = 0; i < c.points.size(); ++i) {
    const SnapPoint& p = c.points[i];
    if (p.axis.x == 0.0f) c.verticalX.values.push_back({p.position.x, i});
    if (p.axis.x != 0.0f) c.horizontalY.values.push_back({p.position.y, i});
  }
  sortList(c.verticalX, c);
  sortList(c.horizontalY, c);
  c.alongIndexed = false;
}

void indexElementMove(SnapCandidates& c, glm::vec2 size) {
  if (c.alongIndexed && !glm::any(glm::greaterThan(glm::abs(c.sortedForSize - size), glm::vec2(1e-3f)))) return;
  c.alongY.values.clear();
  c.alongX.values.clear();
  for (std::uint32_t i = 0; i < c.points.size(); ++i) {
    const SnapPoint& p = c.points[i];
    if (p.axis == glm::vec2(0.0f, 1.0f)) c.alongY.values.push_back({p.position.x - p.fraction * size.x, i});
    if (p.axis == glm::vec2(1.0f, 0.0f)) c.alongX.values.push_back({p.position.y - p.fraction * size.y, i});
  }
  sortList(c.alongY, c);
  sortList(c.alongX, c);
  c.sortedForSize = size;
  c.alongIndexed = true;
}

namespace {

// The position of the earliest collected value among those equal to
// values[pos]: the first of their run, as the list is sorted by value and
// then by collection order.
int earliestOfRun(const std::vector<SnapValue>& values, std::size_t pos) {
  const auto first = std::lower_bound(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(pos), values[pos].value,
                                      [](const SnapValue& v, float x) { return v.value < x; });
  return static_cast<int>(first - values.begin());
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
