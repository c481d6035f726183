// A path grown or shrunk through its stroke (offsetPath) is one clean
// outline: held against Clipper's own offset of the same flattened
// contours (the same area joined with, or cut by, Clipper's stroke of
// them) on seeded circles, ellipses, rounded rectangles, stars, polygons
// and open curves, both ways and with both joins, and against the exact
// offsets of circles and rectangles. Every corner of the outline keeps the
// distance from the path that the offset gives it, so that nothing of the
// path itself is left on the outline as a stray contour or a crack.
#include <gtest/gtest.h>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/pathops/region_offset.h"

namespace qor::gfx::offset_path_test {
namespace {

namespace cl = ClipperLib;

// Clipper's units per path unit, as the path operations take them.
constexpr double kUnits = 1024.0;
// The operations' flattening.
constexpr float kFlat = kFlatteningTolerance;
// The miter limit of strokes: the shapes below keep their corners within it,
// where Clipper squares a corner off and a stroke bevels it.
constexpr double kMiterLimit = 4.0;

struct Contours {
  cl::Paths closed;
  cl::Paths open;
};

cl::Path ringOf(const std::vector<glm::vec2>& points) {
  cl::Path ring;
  for (const glm::vec2 p : points) {
    const cl::IntPoint q(cl::cInt(std::llround(double(p.x) * kUnits)), cl::cInt(std::llround(double(p.y) * kUnits)));
    if (ring.empty() || !(ring.back() == q)) ring.push_back(q);
  }
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  return ring;
}

Contours contoursOf(const Path& path) {
  Contours out;
  for (const Polyline& poly : flattenPath(path, kFlat)) {
    cl::Path ring = ringOf(poly.points);
    if (ring.size() >= 2) (poly.closed ? out.closed : out.open).push_back(std::move(ring));
  }
  return out;
}

// Clipper's offset by the rule offsetPath follows: the path's area joined
// with (distance above 0) or cut by (below) the stroke of width |distance|
// along its contours, butt ends on open ones.
cl::Paths referenceOffset(const Path& path, bool roundJoins, float distance) {
  const Contours contours = contoursOf(path);
  const cl::JoinType join = roundJoins ? cl::jtRound : cl::jtMiter;
  cl::ClipperOffset stroke(kMiterLimit, kFlat * kUnits);
  stroke.AddPaths(contours.closed, join, cl::etClosedLine);
  stroke.AddPaths(contours.open, join, roundJoins ? cl::etOpenRound : cl::etOpenButt);
  cl::Paths band;
  stroke.Execute(band, std::abs(distance) * 0.5 * kUnits);
  cl::Paths area = contours.closed;
  for (const cl::Path& ring : contours.open) {
    if (ring.size() >= 3) area.push_back(ring);
  }
  cl::Clipper clipper;
  clipper.AddPaths(area, cl::ptSubject, true);
  clipper.AddPaths(band, cl::ptClip, true);
  cl::Paths result;
  const cl::PolyFillType fill = path.fillRule() == FillRule::EvenOdd ? cl::pftEvenOdd : cl::pftNonZero;
  clipper.Execute(distance > 0 ? cl::ctUnion : cl::ctDifference, result, fill, cl::pftNonZero);
  return result;
}

double lengthOf(const cl::Paths& paths) {
  double sum = 0.0;
  for (const cl::Path& ring : paths) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const cl::IntPoint a = ring[i], b = ring[(i + 1) % ring.size()];
      sum += std::hypot(double(b.X - a.X), double(b.Y - a.Y)) / kUnits;
    }
  }
  return sum;
}

double areaOf(const cl::Paths& paths) {
  double sum = 0.0;
  for (const cl::Path& ring : paths) sum += cl::Area(ring);
  return std::abs(sum) / (kUnits * kUnits);
}

// The area where the two outlines differ.
double apart(const cl::Paths& a, const cl::Paths& b) {
  cl::Clipper clipper;
  clipper.AddPaths(a, cl::ptSubject, true);
  clipper.AddPaths(b, cl::ptClip, true);
  cl::Paths x;
  clipper.Execute(cl::ctXor, x, cl::pftNonZero, cl::pftNonZero);
  return areaOf(x);
}

double distanceToSegment(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b) {
  const glm::dvec2 ab = b - a;
  const double t = glm::dot(ab, ab) > 0.0 ? std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0, 1.0) : 0.0;
  return glm::length(p - (a + t * ab));
}

// The least and the greatest distance of the outline's corners from the
// path's closed contours.
std::pair<double, double> reachOf(const cl::Paths& outline, const Path& path) {
  const cl::Paths source = contoursOf(path).closed;
  double least = std::numeric_limits<double>::infinity(), most = 0.0;
  for (const cl::Path& ring : outline) {
    for (const cl::IntPoint q : ring) {
      const glm::dvec2 p(double(q.X) / kUnits, double(q.Y) / kUnits);
      double nearest = std::numeric_limits<double>::infinity();
      for (const cl::Path& s : source) {
        for (std::size_t i = 0; i < s.size(); ++i) {
          const cl::IntPoint a = s[i], b = s[(i + 1) % s.size()];
          nearest = std::min(nearest, distanceToSegment(p, glm::dvec2(a.X, a.Y) / kUnits, glm::dvec2(b.X, b.Y) / kUnits));
        }
      }
      least = std::min(least, nearest);
      most = std::max(most, nearest);
    }
  }
  return {least, most};
}

struct Case {
  Path path;
  float distance = 0.0f;
};

Path starOf(glm::vec2 c, float outer, float ratio, int points, float turn) {
  Path p;
  for (int k = 0; k < 2 * points; ++k) {
    const float r = k % 2 ? outer * ratio : outer;
    const float a = turn + float(k) * std::numbers::pi_v<float> / float(points);
    const glm::vec2 q = c + r * glm::vec2(std::cos(a), std::sin(a));
    if (k == 0) p.moveTo(q); else p.lineTo(q);
  }
  p.close();
  return p;
}

// The shape of a seed: a circle, an ellipse, a rounded rectangle, a star
// (its tips within the miter limit), a convex polygon or an open curve,
// either way round; and an offset of up to a quarter of its size.
Case caseOf(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const glm::vec2 c{100.0f + 50.0f * unit(random), 100.0f + 50.0f * unit(random)};
  const float w = 30.0f + 60.0f * unit(random), h = 30.0f + 60.0f * unit(random);
  const PathDirection direction = random() % 2 ? PathDirection::Clockwise : PathDirection::CounterClockwise;
  const Rect box{c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
  Case out;
  switch (seed % 6) {
    case 0: out.path.addOval({c.x - w / 2, c.y - w / 2, c.x + w / 2, c.y + w / 2}, direction); break;
    case 1: out.path.addOval(box, direction); break;
    case 2: out.path.addRoundRect(box, 4.0f + 10.0f * unit(random), 4.0f + 10.0f * unit(random), direction); break;
    case 3: out.path = starOf(c, w / 2, 0.55f + 0.3f * unit(random), 5 + int(random() % 5), unit(random)); break;
    case 4: {
      std::vector<float> angles;
      for (int k = 0; k < 5 + int(random() % 4); ++k) angles.push_back(6.2831853f * unit(random));
      std::sort(angles.begin(), angles.end());
      for (std::size_t k = 0; k < angles.size(); ++k) {
        const glm::vec2 q{c.x + w / 2 * std::cos(angles[k]), c.y + h / 2 * std::sin(angles[k])};
        if (k == 0) out.path.moveTo(q); else out.path.lineTo(q);
      }
      out.path.close();
      break;
    }
    default:
      out.path.moveTo({box.left, box.bottom});
      out.path.cubicTo({box.left + w * unit(random), box.top - h}, {box.right - w * unit(random), box.top - h},
                       {box.right, box.bottom});
      break;
  }
  const float size = std::min(w, h) * (seed % 6 == 3 ? 0.3f : 1.0f);
  out.distance = (1.0f + 0.5f * size * unit(random)) * (random() % 2 ? 1.0f : -1.0f);
  return out;
}

cl::Paths clipperOf(const Path& path) { return contoursOf(path).closed; }

TEST(OffsetPathTest, AnOffsetIsClippersOffsetOfTheSameContours) {
  for (std::uint32_t seed = 1; seed <= 48; ++seed) {
    const Case c = caseOf(seed);
    for (const bool round : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", distance " << c.distance << ", round " << round);
      const cl::Paths offset = clipperOf(offsetPath(c.path, round, c.distance));
      const cl::Paths reference = referenceOffset(c.path, round, c.distance);
      const double length = lengthOf(reference);
      // Both lie within the flattening tolerance of the exact offset
      // along all of its length; what stands off the outline (a crack, a
      // loop, a contour of its own) adds length without area.
      EXPECT_EQ(offset.size(), reference.size());
      EXPECT_NEAR(lengthOf(offset), length, 0.006 * length + 0.1);
      EXPECT_LE(apart(offset, reference), kFlat * length);
      if (seed % 6 == 5) continue;
      // An area's offset in one pass over its contours gives the same.
      const cl::Paths region = clipperOf(offsetRegion(c.path, round, c.distance));
      EXPECT_EQ(region.size(), reference.size());
      EXPECT_NEAR(lengthOf(region), length, 0.006 * length + 0.1);
      EXPECT_LE(apart(region, reference), kFlat * length);
    }
  }
}

// Every corner of a closed shape's offset lies half the distance from the
// shape, within the flattening of round joins; a miter reaches out up to
// the miter limit.
TEST(OffsetPathTest, EveryCornerKeepsTheOffsetsDistance) {
  for (std::uint32_t seed = 1; seed <= 48; ++seed) {
    const Case c = caseOf(seed);
    if (seed % 6 == 5) continue;  // open: its own chord bounds its area
    for (const bool round : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", distance " << c.distance << ", round " << round);
      const double half = std::abs(c.distance) / 2.0;
      const auto [least, most] = reachOf(clipperOf(offsetPath(c.path, round, c.distance)), c.path);
      EXPECT_GE(least, half - (round ? kFlat + 0.01 : 0.01));
      EXPECT_LE(most, (round ? half + kFlat : kMiterLimit * half) + 0.01);
    }
  }
}

// A circle grown or shrunk is one circle of the radius moved by half the
// distance; a rectangle one rectangle moved out or in on every side, its
// corners mitred or rounded.
TEST(OffsetPathTest, CirclesAndRectanglesMoveByHalfTheDistance) {
  for (const float radius : {32.0f, 20.0f, 75.0f}) {
    for (const float distance : {4.0f, 8.0f, 2.0f, -4.0f, 20.0f, -20.0f}) {
      for (const bool round : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "radius " << radius << ", distance " << distance << ", round " << round);
        Path circle;
        circle.addOval({100 - radius, 100 - radius, 100 + radius, 100 + radius});
        const cl::Paths offset = clipperOf(offsetPath(circle, round, distance));
        const double r = radius + distance / 2.0;
        EXPECT_EQ(offset.size(), 1u);
        EXPECT_NEAR(lengthOf(offset), 2.0 * std::numbers::pi * r, 0.006 * 2.0 * std::numbers::pi * r);
        // The flattened circle lies within the tolerance inside the circle.
        EXPECT_NEAR(areaOf(offset), std::numbers::pi * r * r, kFlat * 2.0 * std::numbers::pi * r);
      }
    }
  }
  for (const float distance : {6.0f, -6.0f, 1.0f}) {
    for (const bool round : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "distance " << distance << ", round " << round);
      Path rect;
      rect.addRect({10, 20, 60, 50});
      const cl::Paths offset = clipperOf(offsetPath(rect, round, distance));
      const double d = distance / 2.0;
      const bool rounded = round && distance > 0;
      const double corners = rounded ? (4.0 - std::numbers::pi) * d * d : 0.0;
      const double arcs = rounded ? (8.0 - 2.0 * std::numbers::pi) * d : 0.0;
      EXPECT_EQ(offset.size(), 1u);
      EXPECT_NEAR(areaOf(offset), (50 + 2 * d) * (30 + 2 * d) - corners, 0.02);
      // A round corner is a polygon of the circle within the tolerance,
      // met by the sides where they cross it.
      EXPECT_NEAR(lengthOf(offset), 2 * (50 + 2 * d) + 2 * (30 + 2 * d) - arcs, rounded ? 8 * kFlat : 0.02);
    }
  }
}

}  // namespace
}  // namespace qor::gfx::offset_path_test
