/*
 * Builds rounded rectangles and answers questions about their shape. Radii are stored by make
 * alone, which sorts, checks and scales; the other factories and outset pass through it, so the
 * queries can trust the class invariant without checking it again.
 */
#include "engine/gfx/core/rrect.h"

#include <algorithm>
#include <cmath>

namespace qor::gfx {

RRect RRect::make(const Rect& rect, const std::array<CornerRadii, 4>& radii) {
  RRect r;
  const Rect s = rect.sorted();
  if (!std::isfinite(s.left) || !std::isfinite(s.top) || !std::isfinite(s.right) || !std::isfinite(s.bottom)) {
    return r;
  }
  r.rect_ = s;
  // An empty rectangle keeps its edges but no radii, so the scaling below works on sides that have
  // a length.
  if (s.isEmpty()) return r;
  for (int i = 0; i < 4; ++i) {
    const CornerRadii c = radii[i];
    const bool ok = std::isfinite(c.x) && std::isfinite(c.y) && c.x > 0 && c.y > 0;
    r.radii_[i] = ok ? c : CornerRadii(0, 0);
  }
  // One common factor so that the radii along every side fit it.
  double scale = 1.0;
  // For a rectangle 100 by 50 with radii of 40, 40 + 40 = 80 exceeds the height, so scale becomes
  // 50 / 80 = 0.625 and each radius 25.
  auto fit = [&](double a, double b, double side) {
    if (a + b > side) scale = std::min(scale, side / (a + b));
  };
  const auto& q = r.radii_;
  fit(q[0].x, q[1].x, s.width());
  fit(q[3].x, q[2].x, s.width());
  fit(q[0].y, q[3].y, s.height());
  fit(q[1].y, q[2].y, s.height());
  if (scale < 1.0) {
    for (auto& c : r.radii_) {
      c = CornerRadii(float(c.x * scale), float(c.y * scale));
      // Scaling can round a tiny radius down to 0. Both must then become 0, because contains tests
      // x alone before it divides by both.
      if (!(c.x > 0 && c.y > 0)) c = CornerRadii(0, 0);
    }
  }
  return r;
}

RRect RRect::makeRectXY(const Rect& rect, float rx, float ry) {
  const CornerRadii c(rx, ry);
  return make(rect, {c, c, c, c});
}

RRect RRect::makeOval(const Rect& rect) {
  // Sorted before halving, since make squares corners whose radii are below 0.
  const Rect s = rect.sorted();
  return makeRectXY(s, s.width() / 2, s.height() / 2);
}

bool RRect::isRect() const {
  return std::all_of(radii_.begin(), radii_.end(), [](CornerRadii c) { return c.x == 0 && c.y == 0; });
}

bool RRect::isOval() const {
  if (isEmpty()) return false;
  const float hw = rect_.width() / 2, hh = rect_.height() / 2;
  // The tolerance is relative to the half side, as scaling in make can leave radii a rounding step
  // away from it.
  return std::all_of(radii_.begin(), radii_.end(),
                     [&](CornerRadii c) { return std::abs(c.x - hw) <= hw * 1e-6f && std::abs(c.y - hh) <= hh * 1e-6f; });
}

bool RRect::contains(glm::vec2 p) const {
  if (isEmpty()) return false;
  const Rect& r = rect_;
  if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom) return false;
  // The corner box the point is in, if any, and its ellipse centre.
  const bool top = p.y < (r.top + r.bottom) / 2;
  int corner;
  glm::vec2 centre;
  if (top) {
    corner = p.x < (r.left + r.right) / 2 ? 0 : 1;
  } else {
    corner = p.x < (r.left + r.right) / 2 ? 3 : 2;
  }
  const CornerRadii c = radii_[corner];
  if (c.x == 0) return true;
  switch (corner) {
    case 0: centre = {r.left + c.x, r.top + c.y}; break;
    case 1: centre = {r.right - c.x, r.top + c.y}; break;
    case 2: centre = {r.right - c.x, r.bottom - c.y}; break;
    default: centre = {r.left + c.x, r.bottom - c.y}; break;
  }
  // Only a point beyond the ellipse centre in both directions can be cut off by the corner. With
  // radii of 10 at the corner (0, 0), the point (3, 3) gives 0.49 + 0.49 = 0.98 and is inside,
  // while (2, 2) gives 1.28 and is outside.
  const bool outsideX = corner == 0 || corner == 3 ? p.x < centre.x : p.x > centre.x;
  const bool outsideY = corner <= 1 ? p.y < centre.y : p.y > centre.y;
  if (!outsideX || !outsideY) return true;
  const double dx = (p.x - centre.x) / double(c.x), dy = (p.y - centre.y) / double(c.y);
  return dx * dx + dy * dy <= 1.0 + 1e-9;
}

Path RRect::toPath(PathDirection dir) const {
  Path p;
  if (isEmpty()) return p;
  p.addRoundRect(rect_, radii_, dir);
  return p;
}

RRect RRect::outset(float d) const {
  Rect r{rect_.left - d, rect_.top - d, rect_.right + d, rect_.bottom + d};
  // This has to come before make, whose sorting would turn crossed edges back into a real
  // rectangle: a width of 10 from 0 with d = -6 gives left 6 and right 4.
  if (r.isEmpty()) return RRect();
  auto radii = radii_;
  for (auto& c : radii) {
    if (c.x > 0) c = CornerRadii(std::max(0.0f, c.x + d), std::max(0.0f, c.y + d));
  }
  return make(r, radii);
}

}  // namespace qor::gfx
