#include "engine/gfx/pathops/stroke_polygons.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/gfx/core/path_flatten.h"

namespace qor::gfx {

namespace {

using DV = glm::dvec2;
using Emit = std::function<void(std::span<const DV>, bool)>;

void addCircle(const Emit& emit, DV c, double r, double tolerance) {
  // Enough sides that the polygon stays within the tolerance of the circle.
  const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - tolerance / r));
  const int n = std::clamp(int(std::ceil(2.0 * std::numbers::pi / std::max(step, 1e-3))), 8, 1024);
  // The radius that gives the polygon the circle's area.
  const double rr = r * std::sqrt(2.0 * std::numbers::pi / (n * std::sin(2.0 * std::numbers::pi / n)));
  std::vector<DV> ring;
  ring.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    ring.push_back(c + rr * DV(std::cos(a), std::sin(a)));
  }
  emit(ring, true);
}

void addPolygon(const Emit& emit, std::initializer_list<DV> pts) { emit(std::span(pts.begin(), pts.size()), false); }

DV normalOf(DV a, DV b) {
  const DV d = b - a;
  const double len = std::sqrt(d.x * d.x + d.y * d.y);
  return DV(-d.y / len, d.x / len);
}

void addJoin(const Emit& emit, DV v, DV n1, DV n2, double h, const StrokeStyle& style, double tolerance) {
  const double cross = n1.x * n2.y - n1.y * n2.x;
  const double dot = n1.x * n2.x + n1.y * n2.y;
  if (std::abs(cross) < 1e-12 && dot > 0) return;  // straight on
  // Miter length over half width is 1 / cos(theta / 2), theta the angle
  // between the normals. A round join of a turn so gentle that its miter
  // stays within the tolerance of its arc (as along a flattened curve) is
  // the miter: a circle's corners there would stand a little beyond the
  // segments' edges all along the curve.
  const double cosHalf = std::sqrt(std::max(0.0, (1.0 + dot) / 2.0));
  const bool mitred = style.join == StrokeJoin::Round ? cosHalf > 0 && h * (1.0 / cosHalf - 1.0) <= tolerance
                                                      : style.join == StrokeJoin::Miter && cosHalf > 0 &&
                                                            1.0 / cosHalf <= style.miterLimit;
  if (style.join == StrokeJoin::Round && !mitred) {
    addCircle(emit, v, h, tolerance);
    return;
  }
  // The outer side of the turn.
  const double side = cross > 0 ? -1.0 : 1.0;
  const DV a = v + side * h * n1, b = v + side * h * n2;
  if (!mitred) {
    addPolygon(emit, {v, a, b});
    return;
  }
  const DV bis = (n1 + n2) / std::sqrt((n1 + n2).x * (n1 + n2).x + (n1 + n2).y * (n1 + n2).y);
  addPolygon(emit, {v, a, v + side * bis * (h / cosHalf), b});
}

// The cap at `end` of the segment whose polygon's end edge runs from
// end + n to end - n (n its normal at half the width h), facing `dir`.
void addCap(const Emit& emit, DV end, DV n, DV dir, double h, StrokeCap cap, double tolerance) {
  if (cap == StrokeCap::Round) {
    addCircle(emit, end, h, tolerance);
  } else if (cap == StrokeCap::Square) {
    addPolygon(emit, {end + n, end + n + dir * h, end - n + dir * h, end - n, end});
  }
}

void addContour(const Polyline& poly, const StrokeStyle& style, double h, double tolerance, const Emit& emit) {
  // Points of the polyline without repeats.
  std::vector<DV> pts;
  for (glm::vec2 p : poly.points) {
    const DV d(p.x, p.y);
    if (pts.empty() || pts.back() != d) pts.push_back(d);
  }
  if (poly.closed && pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
  if (poly.points.size() < 2) return;  // a lone move draws nothing
  if (pts.size() == 1) {
    // A contour of zero length: a dot for round and square caps, the
    // square one axis-aligned.
    if (style.cap == StrokeCap::Round) addCircle(emit, pts[0], h, tolerance);
    if (style.cap == StrokeCap::Square) {
      const DV p = pts[0];
      addPolygon(emit, {p + DV(-h, -h), p + DV(h, -h), p + DV(h, h), p + DV(-h, h)});
    }
    return;
  }
  const bool closed = poly.closed && pts.size() > 2;
  const std::size_t segs = closed ? pts.size() : pts.size() - 1;
  for (std::size_t i = 0; i < segs; ++i) {
    // The segment's ends are corners of its polygon too, though they lie
    // on its end edges: the joins and caps there start from the same
    // points, so that in Clipper's whole units their edges fall on the
    // segment's and leave no crack between them.
    const DV a = pts[i], b = pts[(i + 1) % pts.size()];
    const DV n = normalOf(a, b) * h;
    addPolygon(emit, {a + n, b + n, b, b - n, a - n, a});
  }
  const std::size_t firstJoin = closed ? 0 : 1;
  const std::size_t lastJoin = closed ? pts.size() : pts.size() - 1;
  for (std::size_t i = firstJoin; i < lastJoin; ++i) {
    const DV prev = pts[(i + pts.size() - 1) % pts.size()], v = pts[i], next = pts[(i + 1) % pts.size()];
    addJoin(emit, v, normalOf(prev, v), normalOf(v, next), h, style, tolerance);
  }
  if (!closed) {
    const DV d0 = glm::normalize(pts[0] - pts[1]);
    const DV d1 = glm::normalize(pts.back() - pts[pts.size() - 2]);
    addCap(emit, pts[0], normalOf(pts[0], pts[1]) * h, d0, h, style.cap, tolerance);
    addCap(emit, pts.back(), normalOf(pts[pts.size() - 2], pts.back()) * h, d1, h, style.cap, tolerance);
  }
}

}  // namespace

void forEachStrokePolygon(const Path& path, const StrokeStyle& style, float tolerance,
                          const std::function<void(std::span<const glm::dvec2>, bool)>& emit) {
  if (!std::isfinite(style.width) || !(style.width > 0)) return;
  const double h = style.width / 2.0;
  for (const auto& poly : flattenPath(path, tolerance)) addContour(poly, style, h, tolerance, emit);
}

Path strokePolygonArea(const Path& path, const StrokeStyle& style, float tolerance) {
  Path out;
  out.setFillRule(FillRule::Winding);
  forEachStrokePolygon(path, style, tolerance, [&](std::span<const glm::dvec2> polygon, bool) {
    if (polygon.size() < 3) return;
    double twiceArea = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const glm::dvec2 p = polygon[i], q = polygon[(i + 1) % polygon.size()];
      twiceArea += p.x * q.y - q.x * p.y;
    }
    const bool reverse = twiceArea < 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const glm::dvec2 p = polygon[reverse ? polygon.size() - 1 - i : i];
      if (i == 0) {
        out.moveTo({float(p.x), float(p.y)});
      } else {
        out.lineTo({float(p.x), float(p.y)});
      }
    }
    out.close();
  });
  return out;
}

}  // namespace qor::gfx
