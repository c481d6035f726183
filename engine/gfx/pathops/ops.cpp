#include "engine/gfx/pathops/ops.h"

#include <clipper.hpp>

#include <cmath>
#include <iterator>
#include <numbers>

#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/pathops/clipper_paths.h"

namespace qor::gfx {

namespace {

namespace cl = ClipperLib;
using namespace clipper_paths;

// --- stroking: the union of one polygon per segment, join and cap ---

using DV = glm::dvec2;

void addCircle(cl::Paths& out, DV c, double r, double tolerance) {
  // Enough sides that the polygon stays within the tolerance of the circle.
  const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - tolerance / r));
  const int n = std::clamp(int(std::ceil(2.0 * std::numbers::pi / std::max(step, 1e-3))), 8, 1024);
  // The radius that gives the polygon the circle's area.
  const double rr = r * std::sqrt(2.0 * std::numbers::pi / (n * std::sin(2.0 * std::numbers::pi / n)));
  cl::Path ring;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    cl::IntPoint ip;
    if (toInt(glm::vec2(c + rr * DV(std::cos(a), std::sin(a))), ip)) ring.push_back(ip);
  }
  out.push_back(std::move(ring));
}

void addPolygon(cl::Paths& out, std::initializer_list<DV> pts) {
  cl::Path ring;
  for (DV p : pts) {
    cl::IntPoint ip;
    if (!toInt(glm::vec2(p), ip)) return;
    ring.push_back(ip);
  }
  out.push_back(std::move(ring));
}

DV normalOf(DV a, DV b) {
  const DV d = b - a;
  const double len = std::sqrt(d.x * d.x + d.y * d.y);
  return DV(-d.y / len, d.x / len);
}

void addJoin(cl::Paths& out, DV v, DV n1, DV n2, double h, const StrokeStyle& style, double tolerance) {
  const double cross = n1.x * n2.y - n1.y * n2.x;
  const double dot = n1.x * n2.x + n1.y * n2.y;
  if (std::abs(cross) < 1e-12 && dot > 0) return;  // straight on
  if (style.join == StrokeJoin::Round) {
    addCircle(out, v, h, tolerance);
    return;
  }
  // The outer side of the turn.
  const double side = cross > 0 ? -1.0 : 1.0;
  const DV a = v + side * h * n1, b = v + side * h * n2;
  addPolygon(out, {v, a, b});
  if (style.join == StrokeJoin::Miter) {
    // Miter length over half width is 1 / cos(theta / 2), theta the angle
    // between the normals.
    const double cosHalf = std::sqrt(std::max(0.0, (1.0 + dot) / 2.0));
    if (cosHalf > 0 && 1.0 / cosHalf <= style.miterLimit) {
      const DV bis = (n1 + n2) / std::sqrt((n1 + n2).x * (n1 + n2).x + (n1 + n2).y * (n1 + n2).y);
      const DV tip = v + side * bis * (h / cosHalf);
      addPolygon(out, {v, a, tip, b});
    }
  }
}

void addCap(cl::Paths& out, DV end, DV dir, double h, StrokeCap cap, double tolerance) {
  if (cap == StrokeCap::Round) {
    addCircle(out, end, h, tolerance);
  } else if (cap == StrokeCap::Square) {
    const DV n(-dir.y, dir.x);
    addPolygon(out, {end + n * h, end + n * h + dir * h, end - n * h + dir * h, end - n * h});
  }
}

}  // namespace

std::optional<Path> pathOp(const Path& one, const Path& two, PathOp op, float resScale) {
  const float tol = toleranceFor(resScale);
  auto a = toClipper(one, tol);
  auto b = toClipper(two, tol);
  if (!a || !b) return std::nullopt;
  switch (op) {
    case PathOp::Difference: return run(*a, fillOf(one), &*b, fillOf(two), cl::ctDifference);
    case PathOp::Intersect: return run(*a, fillOf(one), &*b, fillOf(two), cl::ctIntersection);
    case PathOp::Union: return run(*a, fillOf(one), &*b, fillOf(two), cl::ctUnion);
    case PathOp::Xor: return run(*a, fillOf(one), &*b, fillOf(two), cl::ctXor);
    case PathOp::ReverseDifference: return run(*b, fillOf(two), &*a, fillOf(one), cl::ctDifference);
  }
  return std::nullopt;
}

std::optional<Path> simplifyPath(const Path& path, float resScale) {
  auto a = toClipper(path, toleranceFor(resScale));
  if (!a) return std::nullopt;
  return run(*a, fillOf(path), nullptr, cl::pftNonZero, cl::ctUnion);
}

std::optional<Path> unionOf(std::span<const Path> paths, float resScale) {
  // Each area on its own first, without overlaps: its outer contours run
  // one way and its holes the other, so that every point of it winds once
  // and the areas together wind as often as they overlap there.
  const float tol = toleranceFor(resScale);
  cl::Paths all;
  try {
    for (const Path& path : paths) {
      auto polygons = toClipper(path, tol);
      if (!polygons) return std::nullopt;
      cl::Paths simple;
      cl::SimplifyPolygons(*polygons, simple, fillOf(path));
      all.insert(all.end(), std::make_move_iterator(simple.begin()), std::make_move_iterator(simple.end()));
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return run(all, cl::pftNonZero, nullptr, cl::pftNonZero, cl::ctUnion);
}

namespace {

// The pieces whose union is the area a stroke of `style` covers: a
// polygon for each segment, join and cap, all wound alike. Nothing for a
// width that is not above 0 or not finite, or a point that is not finite.
std::optional<cl::Paths> strokePieces(const Path& path, const StrokeStyle& style, float tol) {
  if (!std::isfinite(style.width) || !(style.width > 0)) return std::nullopt;
  for (glm::vec2 p : path.points()) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  }
  const double h = style.width / 2.0;
  cl::Paths pieces;
  for (const auto& poly : flattenPath(path, tol)) {
    // Points of the polyline without repeats.
    std::vector<DV> pts;
    for (glm::vec2 p : poly.points) {
      const DV d(p.x, p.y);
      if (pts.empty() || pts.back() != d) pts.push_back(d);
    }
    if (poly.closed && pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
    if (poly.points.size() < 2) continue;  // a lone move draws nothing
    if (pts.size() == 1) {
      // A contour of zero length: a dot for round and square caps, the
      // square one axis-aligned.
      if (style.cap == StrokeCap::Round) addCircle(pieces, pts[0], h, tol);
      if (style.cap == StrokeCap::Square) {
        const DV p = pts[0];
        addPolygon(pieces, {p + DV(-h, -h), p + DV(h, -h), p + DV(h, h), p + DV(-h, h)});
      }
      continue;
    }
    const bool closed = poly.closed && pts.size() > 2;
    const std::size_t segs = closed ? pts.size() : pts.size() - 1;
    for (std::size_t i = 0; i < segs; ++i) {
      const DV a = pts[i], b = pts[(i + 1) % pts.size()];
      const DV n = normalOf(a, b) * h;
      addPolygon(pieces, {a + n, b + n, b - n, a - n});
    }
    const std::size_t firstJoin = closed ? 0 : 1;
    const std::size_t lastJoin = closed ? pts.size() : pts.size() - 1;
    for (std::size_t i = firstJoin; i < lastJoin; ++i) {
      const DV prev = pts[(i + pts.size() - 1) % pts.size()], v = pts[i], next = pts[(i + 1) % pts.size()];
      addJoin(pieces, v, normalOf(prev, v), normalOf(v, next), h, style, tol);
    }
    if (!closed) {
      const DV d0 = glm::normalize(pts[0] - pts[1]);
      const DV d1 = glm::normalize(pts.back() - pts[pts.size() - 2]);
      addCap(pieces, pts[0], d0, h, style.cap, tol);
      addCap(pieces, pts.back(), d1, h, style.cap, tol);
    }
  }
  // Clipper treats every piece as a polygon of its own orientation; the
  // positive fill rule would miss pieces wound the other way, so unite by
  // non-zero winding after orienting all pieces alike.
  for (auto& ring : pieces) {
    if (!cl::Orientation(ring)) cl::ReversePath(ring);
  }
  return pieces;
}

}  // namespace

std::optional<Path> strokeToFill(const Path& path, const StrokeStyle& style, float resScale) {
  const auto pieces = strokePieces(path, style, toleranceFor(resScale));
  if (!pieces) return std::nullopt;
  return run(*pieces, cl::pftNonZero, nullptr, cl::pftNonZero, cl::ctUnion);
}


Path strokeOutline(const Path& path, bool roundJoins, float width) {
  StrokeStyle style;
  style.width = std::abs(width);
  if (roundJoins) {
    style.cap = StrokeCap::Round;
    style.join = StrokeJoin::Round;
  }
  return strokeToFill(path, style).value_or(Path());
}

Path offsetPath(const Path& path, bool roundJoins, float distance) {
  if (distance == 0.0f) return path;
  StrokeStyle style;
  style.width = std::abs(distance);
  if (roundJoins) {
    style.cap = StrokeCap::Round;
    style.join = StrokeJoin::Round;
  }
  // The path with, or without, the pieces of its stroke, in one pass (a
  // stroke without pieces, of a width that is not a number, leaves the
  // path's area as it is).
  const float tolerance = toleranceFor(1.0f);
  const auto area = toClipper(path, tolerance);
  if (!area) return Path();
  const cl::Paths pieces = strokePieces(path, style, tolerance).value_or(cl::Paths());
  return run(*area, fillOf(path), &pieces, cl::pftNonZero, distance < 0 ? cl::ctDifference : cl::ctUnion)
      .value_or(Path());
}

}  // namespace qor::gfx
