#include "engine/snapping/snap_candidates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/common.hpp>
#include <glm/vector_relational.hpp>

#include "engine/designblocks/base/transform_math.h"

namespace qor::snapping {

namespace {

void sortList(SnapList& list, const SnapCandidates& c) {
  auto& values = list.values;
  std::sort(values.begin(), values.end(), [](const SnapValue& a, const SnapValue& b) {
    return a.value < b.value || (a.value == b.value && a.index < b.index);
  });
  list.shown.valid = false;
  list.coarse.clear();
  for (std::size_t i = 0; i < values.size(); i += kCoarseStride) list.coarse.push_back(values[i].value);
  list.lines.clear();
  list.lines.reserve(values.size());
  list.across.clear();
  list.across.reserve(values.size());
  for (const SnapValue& v : values) {
    const SnapPoint& p = c.points[v.index];
    list.lines.push_back(worldGuide(p, c.toWorld));
    list.across.push_back(guideAcross(p));
  }
}

}  // namespace

void indexSnapCandidates(SnapCandidates& c, const glm::mat4& screen) {
  c.screen = screen;
  c.toWorld = ToWorld(types::invertTransform(screen));
  c.freeIndexed = false;
  c.alongIndexed = false;
}

void indexFreeMove(SnapCandidates& c) {
  if (c.freeIndexed) return;
  c.verticalX.values.clear();
  c.horizontalY.values.clear();
  for (std::uint32_t i = 0; i < c.points.size(); ++i) {
    const SnapPoint& p = c.points[i];
    if (p.axis.x == 0.0f) c.verticalX.values.push_back({p.position.x, i});
    if (p.axis.x != 0.0f) c.horizontalY.values.push_back({p.position.y, i});
  }
  sortList(c.verticalX, c);
  sortList(c.horizontalY, c);
  c.freeIndexed = true;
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

std::size_t firstNotBelow(const SnapList& list, float x) {
  const auto& coarse = list.coarse;
  const auto j = static_cast<std::size_t>(std::lower_bound(coarse.begin(), coarse.end(), x) - coarse.begin());
  // Every value up to the stride before j is below x, and values[j * stride]
  // (when there is one) is not.
  const std::size_t from = j == 0 ? 0 : (j - 1) * kCoarseStride + 1;
  const std::size_t to = std::min(list.values.size(), j * kCoarseStride);
  const auto begin = list.values.begin();
  return static_cast<std::size_t>(std::lower_bound(begin + static_cast<std::ptrdiff_t>(from),
                                                   begin + static_cast<std::ptrdiff_t>(to), x,
                                                   [](const SnapValue& v, float y) { return v.value < y; }) -
                                  begin);
}

namespace {

// Asks for the memory of [first, last) ahead of its use, four cache lines
// at a time. Up to three lines past the end may be asked for too, which is
// harmless: a prefetch never faults, and the addresses are counted as
// integers, not as pointers past the array.
template <typename T>
void prefetch(const T* first, const T* last) {
  const auto end = reinterpret_cast<std::uintptr_t>(last);
  for (auto at = reinterpret_cast<std::uintptr_t>(first); at < end; at += 256) {
    __builtin_prefetch(reinterpret_cast<const void*>(at));
    __builtin_prefetch(reinterpret_cast<const void*>(at + 64));
    __builtin_prefetch(reinterpret_cast<const void*>(at + 128));
    __builtin_prefetch(reinterpret_cast<const void*>(at + 192));
  }
}

}  // namespace

NearStretch nearStretch(const SnapList& list, float chosen, float epsilon) {
  const auto& values = list.values;
  const float margin = epsilon + epsilon;
  NearStretch s;
  s.first = firstNotBelow(list, chosen - margin);
  // The end of the stretch by steps that double from its start, then by
  // halving the last step: the search stays near the stretch in memory.
  const float bound = chosen + margin;
  std::size_t below = s.first;  // values before it are not above the bound
  std::size_t step = 1;
  while (below + step <= values.size() && !(bound < values[below + step - 1].value)) below += step, step *= 2;
  const auto end = values.begin() + static_cast<std::ptrdiff_t>(std::min(values.size(), below + step));
  s.last = static_cast<std::size_t>(std::upper_bound(values.begin() + static_cast<std::ptrdiff_t>(below), end, bound,
                                                     [](float x, const SnapValue& v) { return x < v.value; }) -
                                    values.begin());
  if (s.first == s.last) return s;
  // The stretch, and as many guides on either side of it, which a drag
  // moving on is likely to show next; the values after it twice as far, as
  // the search for the end of the next stretch steps past that end.
  const std::size_t count = s.last - s.first;
  const std::size_t from = s.first - std::min(s.first, count);
  const std::size_t to = std::min(values.size(), s.last + count);
  prefetch(list.lines.data() + s.first, list.lines.data() + s.last);
  prefetch(list.across.data() + s.first, list.across.data() + s.last);
  prefetch(list.values.data() + s.last, list.values.data() + std::min(values.size(), s.last + 2 * count));
  prefetch(list.lines.data() + s.last, list.lines.data() + to);
  prefetch(list.across.data() + s.last, list.across.data() + to);
  prefetch(list.values.data() + from, list.values.data() + s.first);
  prefetch(list.lines.data() + from, list.lines.data() + s.first);
  prefetch(list.across.data() + from, list.across.data() + s.first);
  // One run of equal values is sorted by collection order.
  if (values[s.first].value == values[s.last - 1].value) return s;
  for (std::size_t i = s.first + 1; i < s.last && s.ordered; ++i) s.ordered = values[i - 1].index < values[i].index;
  return s;
}

namespace {

// Of the two neighbours of the reference, the first value not below it at
// `above` (the first of its run) and the run before it, whose first value
// `firstOfRun` finds: the nearer closer than `threshold`, the earlier
// collected on a tie.
template <typename FirstOfRun>
int nearestAround(const std::vector<SnapValue>& values, std::size_t above, float reference, float threshold,
                  FirstOfRun&& firstOfRun) {
  int best = -1;
  float bestDistance = threshold;
  auto consider = [&](int candidate) {
    const float distance = std::abs(values[candidate].value - reference);
    const bool closer = distance < bestDistance;
    const bool earlierTie = best >= 0 && distance == bestDistance && values[candidate].index < values[best].index;
    if (closer || earlierTie) {
      best = candidate;
      bestDistance = distance;
    }
  };
  if (above < values.size()) consider(static_cast<int>(above));
  if (above > 0) consider(static_cast<int>(firstOfRun(above - 1)));
  return best;
}

}  // namespace

// Only the nearest value below and the nearest at or above the reference can
// be the answer, so a crowded list costs one search and the two runs of
// equal values, not a walk over every value within the threshold.
int nearestSnapValue(const std::vector<SnapValue>& values, float reference, float threshold) {
  const auto below = [](const SnapValue& v, float x) { return v.value < x; };
  const auto above = std::lower_bound(values.begin(), values.end(), reference, below);
  return nearestAround(values, static_cast<std::size_t>(above - values.begin()), reference, threshold,
                       [&](std::size_t pos) {
                         return static_cast<std::size_t>(
                             std::lower_bound(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(pos),
                                              values[pos].value, below) -
                             values.begin());
                       });
}

int nearestSnapValue(const SnapList& list, float reference, float threshold) {
  return nearestAround(list.values, firstNotBelow(list, reference), reference, threshold,
                       [&](std::size_t pos) { return firstNotBelow(list, list.values[pos].value); });
}

}  // namespace qor::snapping
