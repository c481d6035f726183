// Point containment of paths (Path::contains).
#include <algorithm>
#include <cmath>

#include "engine/gfx/core/path.h"
#include "engine/gfx/core/path_flatten.h"

namespace qor::gfx {

namespace {

// True when p lies on the segment a-b (within a small absolute tolerance).
bool onSegment(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b) {
  const glm::dvec2 ab = b - a, ap = p - a;
  const double len2 = ab.x * ab.x + ab.y * ab.y;
  // A zero-length segment takes t = 0 and is tested as the single point a.
  double t = len2 > 0 ? (ap.x * ab.x + ap.y * ab.y) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const glm::dvec2 q = a + t * ab - p;
  // Squared distances are compared, so the tolerance is 1e-5 path units.
  return q.x * q.x + q.y * q.y <= 1e-10;
}

}  // namespace

bool Path::contains(glm::vec2 point) const {
  // A NaN coordinate would fail all four comparisons below and so pass the bounds check.
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  const Rect b = bounds();
  if (point.x < b.left || point.x > b.right || point.y < b.top || point.y > b.bottom) return false;
  const glm::dvec2 p(point.x, point.y);
  int winding = 0;
  for (const auto& poly : flattenPath(*this, 0.01f)) {
    const auto& pts = poly.points;
    // Every contour is filled as if closed.
    for (std::size_t i = 0, n = pts.size(); i < n; ++i) {
      const glm::dvec2 a(pts[i].x, pts[i].y), c(pts[(i + 1) % n].x, pts[(i + 1) % n].y);
      if (onSegment(p, a, c)) return true;
      // An edge includes its upper end but not its lower one, so a contour crossing p's level at a
      // vertex counts once there and horizontal edges add nothing. For p (5, 5), the edge (10, 0)
      // to (10, 10) gives 50 > 0 and adds 1.
      if (a.y <= p.y) {
        if (c.y > p.y && (c.x - a.x) * (p.y - a.y) - (p.x - a.x) * (c.y - a.y) > 0) ++winding;
      } else if (c.y <= p.y && (c.x - a.x) * (p.y - a.y) - (p.x - a.x) * (c.y - a.y) < 0) {
        --winding;
      }
    }
  }
  return fillRule_ == FillRule::EvenOdd ? (winding & 1) != 0 : winding != 0;
}

}  // namespace qor::gfx
