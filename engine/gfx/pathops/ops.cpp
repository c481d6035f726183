#include "engine/gfx/pathops/ops.h"

#include <clipper.hpp>

#include <cmath>
#include <numbers>

#include "engine/gfx/core/path_flatten.h"

namespace qor::gfx {

namespace {

namespace cl = ClipperLib;

// Clipper works on integers: coordinates are stored in units of 1/1024.
constexpr double kScale = 1024.0;
constexpr double kMaxCoordinate = 1e12;
constexpr float kTolerance = 0.05f;

float toleranceFor(float resScale) {
  return std::isfinite(resScale) && resScale > 0 ? kTolerance / resScale : kTolerance;
}

bool toInt(glm::vec2 p, cl::IntPoint& out) {
  if (!(std::abs(p.x) <= kMaxCoordinate) || !(std::abs(p.y) <= kMaxCoordinate)) return false;
  out = cl::IntPoint(cl::cInt(std::llround(double(p.x) * kScale)), cl::cInt(std::llround(double(p.y) * kScale)));
  return true;
}

// The contours of a path as Clipper polygons (every contour closed).
std::optional<cl::Paths> toClipper(const Path& path, float tolerance) {
  // Flattening drops contours with non-finite points; refuse those inputs.
  for (glm::vec2 p : path.points()) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  }
  cl::Paths out;
  for (const auto& poly : flattenPath(path, tolerance)) {
    cl::Path ring;
    ring.reserve(poly.points.size());
    for (glm::vec2 p : poly.points) {
      cl::IntPoint ip;
      if (!toInt(p, ip)) return std::nullopt;
      ring.push_back(ip);
    }
    if (ring.size() >= 3) out.push_back(std::move(ring));
  }
  return out;
}

Path fromClipper(const cl::Paths& paths) {
  Path out;
  for (const auto& ring : paths) {
    if (ring.size() < 3) continue;
    out.moveTo({float(ring[0].X / kScale), float(ring[0].Y / kScale)});
    for (std::size_t i = 1; i < ring.size(); ++i) out.lineTo({float(ring[i].X / kScale), float(ring[i].Y / kScale)});
    out.close();
  }
  return out;
}

cl::PolyFillType fillOf(const Path& p) {
  return p.fillRule() == FillRule::EvenOdd ? cl::pftEvenOdd : cl::pftNonZero;
}

std::optional<Path> run(const cl::Paths& subject, cl::PolyFillType subjectFill, const cl::Paths* clip,
                        cl::PolyFillType clipFill, cl::ClipType type) {
  // Clipper reports failure for an empty input; the result is empty.
  if (subject.empty() && (!clip || clip->empty())) return Path();
  try {
    cl::Clipper c;
    c.AddPaths(subject, cl::ptSubject, true);
    if (clip) c.AddPaths(*clip, cl::ptClip, true);
    cl::Paths result;
    if (!c.Execute(type, result, subjectFill, clipFill)) return std::nullopt;
    return fromClipper(result);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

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

std::optional<Path> strokeToFill(const Path& path, const StrokeStyle& style, float resScale) {
  if (!std::isfinite(style.width) || !(style.width > 0)) return std::nullopt;
  for (glm::vec2 p : path.points()) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  }
  const float tol = toleranceFor(resScale);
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
  return run(pieces, cl::pftNonZero, nullptr, cl::pftNonZero, cl::ctUnion);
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
  const Path outline = strokeOutline(path, roundJoins, std::abs(distance));
  const auto result = pathOp(path, outline, distance < 0 ? PathOp::Difference : PathOp::Union);
  if (!result) return Path();
  return simplifyPath(*result).value_or(Path());
}

}  // namespace qor::gfx
