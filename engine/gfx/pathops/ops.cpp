#include "engine/gfx/pathops/ops.h"

#include <clipper.hpp>

#include <cmath>
#include <iterator>

#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/pathops/clipper_paths.h"
#include "engine/gfx/pathops/stroke_polygons.h"

namespace qor::gfx {

namespace {

namespace cl = ClipperLib;
using namespace clipper_paths;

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

// The polygons whose union is the area a stroke of `style` covers: one
// for each segment, join and cap (stroke_polygons.h), all wound
// alike. A circle keeps the points Clipper holds; another polygon goes whole
// when one is beyond. Nothing for a width that is not above 0 or not
// finite, or a point that is not finite.
std::optional<cl::Paths> strokePolygons(const Path& path, const StrokeStyle& style, float tol) {
  if (!std::isfinite(style.width) || !(style.width > 0)) return std::nullopt;
  for (glm::vec2 p : path.points()) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  }
  cl::Paths polygons;
  forEachStrokePolygon(path, style, tol, [&](std::span<const glm::dvec2> polygon, bool circle) {
    cl::Path ring;
    ring.reserve(polygon.size());
    for (const glm::dvec2 p : polygon) {
      cl::IntPoint ip;
      if (toInt(glm::vec2(p), ip)) {
        ring.push_back(ip);
      } else if (!circle) {
        return;
      }
    }
    polygons.push_back(std::move(ring));
  });
  // Clipper treats every ring as a polygon of its own orientation; the
  // positive fill rule would miss rings wound the other way, so unite by
  // non-zero winding after orienting all rings alike.
  for (auto& ring : polygons) {
    if (!cl::Orientation(ring)) cl::ReversePath(ring);
  }
  return polygons;
}

}  // namespace

std::optional<Path> strokeToFill(const Path& path, const StrokeStyle& style, float resScale) {
  const auto polygons = strokePolygons(path, style, toleranceFor(resScale));
  if (!polygons) return std::nullopt;
  return run(*polygons, cl::pftNonZero, nullptr, cl::pftNonZero, cl::ctUnion);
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

Path offsetPath(const Path& path, bool roundJoins, float distance, float resScale) {
  if (distance == 0.0f) return path;
  StrokeStyle style;
  style.width = std::abs(distance);
  if (roundJoins) {
    style.cap = StrokeCap::Round;
    style.join = StrokeJoin::Round;
  }
  // The path with, or without, the polygons of its stroke, in one pass (a
  // stroke without polygons, of a width that is not a number, leaves the
  // path's area as it is).
  const float tolerance = toleranceFor(resScale);
  const auto area = toClipper(path, tolerance);
  if (!area) return Path();
  const cl::Paths polygons = strokePolygons(path, style, tolerance).value_or(cl::Paths());
  return run(*area, fillOf(path), &polygons, cl::pftNonZero, distance < 0 ? cl::ctDifference : cl::ctUnion)
      .value_or(Path());
}

}  // namespace qor::gfx
