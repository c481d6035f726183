/*
 * Flattens a path into polylines up front and hands out one ContourMeasure for each contour that
 * has a length. A measure keeps its points beside the running length at each, so a distance is
 * found by binary search and the rest is interpolation within one segment. getSegment takes its
 * two cut points from getPosTan and copies the points between them.
 */
#include "engine/gfx/pathops/contour_measure.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/core/path_flatten.h"

namespace qor::gfx {

ContourMeasureIter::ContourMeasureIter(const Path& path, bool forceClosed, float resScale) {
  const float scale = std::isfinite(resScale) && resScale > 0 ? resScale : 1.0f;
  for (auto& poly : flattenPath(path, 0.01f / scale)) {
    const bool closed = poly.closed || forceClosed;
    // The closing edge becomes an ordinary last segment, so that its length counts and the lookups
    // need no wrap-around.
    if (closed && poly.points.size() > 1) poly.points.push_back(poly.points.front());
    contours_.push_back(std::move(poly.points));
    closed_.push_back(closed);
  }
}

std::unique_ptr<ContourMeasure> ContourMeasureIter::next() {
  while (index_ < contours_.size()) {
    const auto& pts = contours_[index_];
    const bool closed = closed_[index_];
    ++index_;
    auto m = std::make_unique<ContourMeasure>();
    m->closed_ = closed;
    double total = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (i > 0) {
        const glm::vec2 d = pts[i] - pts[i - 1];
        const double len = std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
        if (len == 0.0) continue;  // repeated points add nothing
        total += len;
      }
      m->points_.push_back(pts[i]);
      m->distances_.push_back(float(total));
    }
    // A contour without a length is passed over and the loop goes on to the next. A measure that
    // is returned has at least two points, which segmentAt needs for its size() - 2.
    if (total > 0.0 && std::isfinite(total)) return m;
  }
  return nullptr;
}

namespace {
// Index of the segment that contains distance d: distances[i] <= d <= distances[i + 1].
std::size_t segmentAt(const std::vector<float>& distances, float d) {
  // With distances 0, 3, 7: d = 3 gives index 1, the segment that starts there; d = 7 gives 2,
  // which the min brings back to 1, the last segment.
  const auto it = std::upper_bound(distances.begin(), distances.end(), d);
  std::size_t i = it == distances.begin() ? 0 : std::size_t(it - distances.begin()) - 1;
  return std::min(i, distances.size() - 2);
}
}  // namespace

bool ContourMeasure::getPosTan(float distance, glm::vec2* position, glm::vec2* tangent) const {
  if (points_.size() < 2 || !std::isfinite(distance)) return false;
  const float d = std::clamp(distance, 0.0f, length());
  const std::size_t i = segmentAt(distances_, d);
  const glm::vec2 a = points_[i], b = points_[i + 1];
  const float segLen = distances_[i + 1] - distances_[i];
  const float t = segLen > 0 ? (d - distances_[i]) / segLen : 0.0f;
  if (position) *position = a + (b - a) * t;
  if (tangent) {
    const glm::vec2 v = b - a;
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    *tangent = len > 0 ? v / len : glm::vec2(1, 0);
  }
  return true;
}

bool ContourMeasure::getSegment(float start, float stop, Path* dst, bool startWithMoveTo) const {
  if (!dst || points_.size() < 2) return false;
  const float len = length();
  start = std::max(start, 0.0f);
  stop = std::min(stop, len);
  // Negated so that a NaN in either distance is refused too.
  if (!(start <= stop)) return false;
  glm::vec2 p;
  getPosTan(start, &p, nullptr);
  if (startWithMoveTo) {
    dst->moveTo(p);
  } else {
    dst->lineTo(p);
  }
  if (start == stop) {
    dst->lineTo(p);
    return true;
  }
  const std::size_t first = segmentAt(distances_, start);
  const std::size_t last = segmentAt(distances_, stop);
  for (std::size_t i = first + 1; i <= last; ++i) {
    // Strict on both sides, as the points at start and stop themselves come from getPosTan.
    if (distances_[i] > start && distances_[i] < stop) dst->lineTo(points_[i]);
  }
  getPosTan(stop, &p, nullptr);
  dst->lineTo(p);
  return true;
}

}  // namespace qor::gfx
