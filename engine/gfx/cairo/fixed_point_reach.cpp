#include "engine/gfx/cairo/fixed_point_reach.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/cairo/shape_geometry.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path_iter.h"
#include "engine/gfx/core/stroke_style.h"
#include "engine/gfx/pathops/effect.h"
#include "engine/gfx/pathops/stroke_polygons.h"

namespace qor::gfx::cairo_draw {

namespace {

using Point = glm::dvec2;

// How far a curve cut into lines where it crosses the box's edges may stray
// from them, in device pixels.
constexpr double kCutTolerance = 0.02;
// Halvings of a curve at most: enough to bring a curve across the range of
// doubles down to the tolerance.
constexpr int kMaxHalvings = 160;

// The affine part of a matrix, in double precision.
struct Affine {
  double a, b, tx, c, d, ty;
  explicit Affine(const Matrix& m)
      : a(m[Matrix::kScaleX]), b(m[Matrix::kSkewX]), tx(m[Matrix::kTransX]), c(m[Matrix::kSkewY]),
        d(m[Matrix::kScaleY]), ty(m[Matrix::kTransY]) {}
  Point map(Point p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
};

// A step of a contour in the path's space: a line to `to`, or a curve
// (with one control point for quadratics and conics).
struct Step {
  PathVerb verb = PathVerb::Line;
  Point c1{}, c2{}, to{};
  float weight = 1;
};

Step lineTo(Point to) { return {PathVerb::Line, {}, {}, to}; }

struct Contour {
  Point start{};
  std::vector<Step> steps;
  bool closed = false;
};

bool inside(const DeviceBox& box, Point d) {
  return d.x >= box.left && d.x <= box.right && d.y >= box.top && d.y <= box.bottom;
}

bool allInside(const DeviceBox& box, const Point (&d)[4]) {
  return std::all_of(std::begin(d), std::end(d), [&](Point p) { return inside(box, p); });
}

// True when all points lie beyond one edge of the box (so that a line
// between any of them does too).
bool beyondOneEdge(const DeviceBox& box, const Point (&d)[4]) {
  auto all = [&](auto beyond) { return std::all_of(std::begin(d), std::end(d), beyond); };
  return all([&](Point p) { return p.x < box.left; }) || all([&](Point p) { return p.x > box.right; }) ||
         all([&](Point p) { return p.y < box.top; }) || all([&](Point p) { return p.y > box.bottom; });
}

// True when the cubic stays within the tolerance of its chord.
bool flat(const Point (&d)[4]) {
  const Point chord = d[3] - d[0];
  const double length = std::hypot(chord.x, chord.y);
  for (int i = 1; i <= 2; ++i) {
    const Point v = d[i] - d[0];
    if (length == 0) {
      if (std::hypot(v.x, v.y) > kCutTolerance) return false;
      continue;
    }
    const double across = std::abs(v.x * chord.y - v.y * chord.x) / length;
    const double along = (v.x * chord.x + v.y * chord.y) / length;
    if (across > kCutTolerance || along < -kCutTolerance || along > length + kCutTolerance) return false;
  }
  return true;
}

// Adds the cubic from `p[0]` as steps: whole where it lies in the box, its
// chord where it lies beyond an edge, halved where it crosses one until
// its halves are flat.
void addCubic(const Point (&p)[4], const Affine& m, const DeviceBox& box, int halvings, std::vector<Step>& out) {
  const Point d[4] = {m.map(p[0]), m.map(p[1]), m.map(p[2]), m.map(p[3])};
  if (allInside(box, d)) {
    out.push_back({PathVerb::Cubic, p[1], p[2], p[3]});
    return;
  }
  if (halvings == 0 || beyondOneEdge(box, d) || flat(d)) {
    out.push_back(lineTo(p[3]));
    return;
  }
  const Point a = (p[0] + p[1]) * 0.5, b = (p[1] + p[2]) * 0.5, c = (p[2] + p[3]) * 0.5;
  const Point ab = (a + b) * 0.5, bc = (b + c) * 0.5, mid = (ab + bc) * 0.5;
  addCubic({p[0], a, ab, mid}, m, box, halvings - 1, out);
  addCubic({mid, bc, c, p[3]}, m, box, halvings - 1, out);
}

// The cubic the canvas draws for a segment (path.cpp: quadratics exactly,
// conics by their ends, tangents and midpoint distance).
void segmentCubic(const PathSegment& s, Point (&p)[4]) {
  const Point p0(s.pts[0]), p1(s.pts[1]), p2(s.pts[2]);
  switch (s.verb) {
    case PathVerb::Quad: {
      p[1] = p0 + (p1 - p0) * (2.0 / 3.0);
      p[2] = p2 + (p1 - p2) * (2.0 / 3.0);
      p[3] = p2;
      break;
    }
    case PathVerb::Conic: {
      const double k = 4.0 * s.weight / (3.0 * (1.0 + s.weight));
      p[1] = p0 + (p1 - p0) * k;
      p[2] = p2 + (p1 - p2) * k;
      p[3] = p2;
      break;
    }
    default: {
      p[1] = p1;
      p[2] = p2;
      p[3] = Point(s.pts[3]);
    }
  }
  p[0] = p0;
}

// One edge of the box: the device coordinate `axis` (0 for x, 1 for y) at
// least (`keepAbove`) or at most `bound`.
struct Edge {
  int axis;
  double bound;
  bool keepAbove;
  double side(const Affine& m, Point p) const {
    const double v = m.map(p)[axis] - bound;
    return keepAbove ? v : -v;
  }
};

// The contour cut to the side of `edge` the box is on (Sutherland and
// Hodgman's step): runs beyond the edge become a line along it. Curved
// steps lie in the box whole, so they stay. Nothing when no part of the
// contour is on that side.
std::optional<Contour> cutAtEdge(const Contour& in, const Affine& m, const Edge& edge) {
  Contour out;
  out.closed = in.closed;
  std::vector<Step> steps = in.steps;
  if (in.closed && (steps.empty() || steps.back().to != in.start)) steps.push_back(lineTo(in.start));
  bool started = in.closed;
  Point from = in.start;
  double fromSide = edge.side(m, from);
  if (!in.closed && fromSide >= 0) {
    out.start = from;
    started = true;
  }
  std::vector<Step>& kept = out.steps;
  for (const Step& step : steps) {
    const double toSide = edge.side(m, step.to);
    if ((fromSide >= 0) != (toSide >= 0)) {
      // From the nearer end: from the farther one, where the sides may be
      // 1e30 apart, what is left of the nearer end's position is lost.
      const Point crossing = std::abs(fromSide) < std::abs(toSide)
                                 ? from + (step.to - from) * (fromSide / (fromSide - toSide))
                                 : step.to + (from - step.to) * (toSide / (toSide - fromSide));
      if (started) {
        kept.push_back(lineTo(crossing));
      } else {
        out.start = crossing;
        started = true;
      }
    }
    if (toSide >= 0) kept.push_back(step);
    from = step.to;
    fromSide = toSide;
  }
  if (in.closed) {
    // The last step kept ends where the contour starts again.
    if (kept.empty()) return std::nullopt;
    out.start = kept.back().to;
  } else if (!started) {
    return std::nullopt;
  }
  return out;
}

// The path mapped by `m`, in double precision.
Path deviceImage(const Path& path, const Affine& m) {
  auto at = [&](glm::vec2 p) {
    const Point d = m.map(Point(p));
    return glm::vec2(float(d.x), float(d.y));
  };
  Path out;
  out.setFillRule(path.fillRule());
  PathIter it(path);
  PathSegment s;
  while (it.next(s)) {
    switch (s.verb) {
      case PathVerb::Move: out.moveTo(at(s.pts[0])); break;
      case PathVerb::Line: out.lineTo(at(s.pts[1])); break;
      case PathVerb::Quad: out.quadTo(at(s.pts[1]), at(s.pts[2])); break;
      case PathVerb::Conic: out.conicTo(at(s.pts[1]), at(s.pts[2]), s.weight); break;
      case PathVerb::Cubic: out.cubicTo(at(s.pts[1]), at(s.pts[2]), at(s.pts[3])); break;
      case PathVerb::Close: out.close(); break;
    }
  }
  return out;
}

void addContour(const Contour& c, Path& out);

// Cuts the contour at each edge of the box in turn and adds what is left.
void cutAndAdd(Contour contour, const Affine& m, const DeviceBox& box, Path& out) {
  const Edge edges[] = {{0, box.left, true}, {0, box.right, false}, {1, box.top, true}, {1, box.bottom, false}};
  for (const Edge& edge : edges) {
    std::optional<Contour> cut = cutAtEdge(contour, m, edge);
    if (!cut) return;
    contour = std::move(*cut);
  }
  addContour(contour, out);
}

void addContour(const Contour& c, Path& out) {
  auto at = [](Point p) { return glm::vec2(float(p.x), float(p.y)); };
  out.moveTo(at(c.start));
  for (const Step& s : c.steps) {
    switch (s.verb) {
      case PathVerb::Quad: out.quadTo(at(s.c1), at(s.to)); break;
      case PathVerb::Conic: out.conicTo(at(s.c1), at(s.to), s.weight); break;
      case PathVerb::Cubic: out.cubicTo(at(s.c1), at(s.c2), at(s.to)); break;
      default: out.lineTo(at(s.to));
    }
  }
  if (c.closed) out.close();
}

// The device points of a segment inside the box: its start, its control
// points and its end (a close's are the contour's own).
bool segmentInside(const PathSegment& s, const Affine& m, const DeviceBox& box) {
  const int count = s.verb == PathVerb::Move    ? 1
                    : s.verb == PathVerb::Line  ? 2
                    : s.verb == PathVerb::Cubic ? 4
                    : s.verb == PathVerb::Close ? 0
                                                : 3;
  for (int i = 0; i < count; ++i) {
    if (!inside(box, m.map(Point(s.pts[i])))) return false;
  }
  return true;
}

// Cuts one contour, given as its segments, to the box.
void cutContour(const std::vector<PathSegment>& segments, const Affine& m, const DeviceBox& box, bool asArea,
                Path& out) {
  const bool whole = std::all_of(segments.begin(), segments.end(),
                                 [&](const PathSegment& s) { return segmentInside(s, m, box); });
  if (whole) {
    for (const PathSegment& s : segments) {
      switch (s.verb) {
        case PathVerb::Move: out.moveTo(s.pts[0]); break;
        case PathVerb::Line: out.lineTo(s.pts[1]); break;
        case PathVerb::Quad: out.quadTo(s.pts[1], s.pts[2]); break;
        case PathVerb::Conic: out.conicTo(s.pts[1], s.pts[2], s.weight); break;
        case PathVerb::Cubic: out.cubicTo(s.pts[1], s.pts[2], s.pts[3]); break;
        case PathVerb::Close: out.close(); break;
      }
    }
    return;
  }
  Contour contour;
  contour.start = Point(segments.front().pts[0]);
  for (const PathSegment& s : segments) {
    if (s.verb == PathVerb::Move) continue;
    if (s.verb == PathVerb::Close) {
      contour.closed = true;
    } else if (s.verb == PathVerb::Line) {
      contour.steps.push_back(lineTo(Point(s.pts[1])));
    } else if (segmentInside(s, m, box)) {
      // As it is, so that Cairo flattens it as it does the same curve
      // elsewhere.
      const int last = s.verb == PathVerb::Cubic ? 3 : 2;
      contour.steps.push_back({s.verb, Point(s.pts[1]), Point(s.pts[2]), Point(s.pts[last]), s.weight});
    } else {
      Point p[4];
      segmentCubic(s, p);
      addCubic(p, m, box, kMaxHalvings, contour.steps);
    }
  }
  contour.closed = contour.closed || asArea;
  cutAndAdd(std::move(contour), m, box, out);
}

// The area a stroke too wide for the box covers, in device space: its
// polygons wound alike (filled by the non-zero rule they cover their union),
// mapped and cut to the box.
Path wideStrokeArea(const Path& path, const StrokeStyle& stroke, const Matrix& m, const DeviceBox& box) {
  const Affine a(m);
  const float scale = m.maxScale();
  const float tolerance = std::isfinite(scale) && scale > 0 ? kCutTolerance / scale : kCutTolerance;
  Path out;
  forEachStrokePolygon(path, stroke, tolerance, [&](std::span<const Point> polygon, bool) {
    if (polygon.size() < 3) return;
    double twiceArea = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const Point p = polygon[i], q = polygon[(i + 1) % polygon.size()];
      twiceArea += p.x * q.y - q.x * p.y;
    }
    Contour contour;
    contour.closed = true;
    const bool reverse = twiceArea < 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const Point d = a.map(polygon[reverse ? polygon.size() - 1 - i : i]);
      if (i == 0) {
        contour.start = d;
      } else {
        contour.steps.push_back(lineTo(d));
      }
    }
    cutAndAdd(std::move(contour), Affine(Matrix()), box, out);
  });
  return out;
}

}  // namespace

bool withinFixedPointReach(const Path& path, const Matrix& m, double grow) {
  if (!m.isFinite() || m.hasPerspective() || !std::isfinite(grow)) return false;
  const Affine a(m);
  const double reach = kFixedPointReach - grow;
  return std::all_of(path.points().begin(), path.points().end(), [&](glm::vec2 p) {
    const Point d = a.map(Point(p));
    return std::abs(d.x) <= reach && std::abs(d.y) <= reach;
  });
}

Path cutToDeviceBox(const Path& path, const Matrix& m, const DeviceBox& box, bool asArea) {
  Path out;
  out.setFillRule(path.fillRule());
  const Affine a(m);
  PathIter it(path);
  PathSegment s;
  std::vector<PathSegment> contour;
  auto flush = [&] {
    if (!contour.empty()) cutContour(contour, a, box, asArea, out);
    contour.clear();
  };
  while (it.next(s)) {
    if (s.verb == PathVerb::Move) flush();
    contour.push_back(s);
    if (s.verb == PathVerb::Close) flush();
  }
  flush();
  return out;
}

bool fitToFixedPointReach(Path& path, const Matrix& m, double grow, bool asArea, int width, int height,
                          bool& inDeviceSpace) {
  inDeviceSpace = false;
  if (withinFixedPointReach(path, m, grow)) return true;
  // The box is as large as the reach allows, so that curves are halved
  // only far off the canvas (Cairo flattens the halves of a curve a little
  // differently from the whole). The outline of a stroke along its edges,
  // and the antialiasing beside it, stays out of the canvas.
  const double side = kFixedPointReach / 2;
  if (!(std::max(width, height) + grow + 2 < side) || !m.isFinite() || m.hasPerspective()) return false;
  const DeviceBox box{-side, -side, side, side};
  if (asArea) {
    // Where the cut crosses the box lies far from the origin of the path's
    // own space when the matrix moves it back (a block at x = -1e20, 2e20
    // wide): in single precision only device space holds it.
    path = cutToDeviceBox(deviceImage(path, Affine(m)), Matrix(), box, true);
    inDeviceSpace = true;
    return withinFixedPointReach(path, Matrix(), grow);
  }
  path = cutToDeviceBox(path, m, box, false);
  return withinFixedPointReach(path, m, grow);
}

bool fitFixedPointReach(PreparedPath& prepared, const Paint& paint, const Matrix& m, int width, int height) {
  // A device path is drawn under the identity.
  const Matrix space = prepared.devicePath ? Matrix() : m;
  const StrokeStyle& stroke = paint.stroke();
  const double reach = !prepared.stroke ? 0.0
                       : prepared.hairline
                           ? 1.0
                           : double(stroke.width) * std::max(1.0f, stroke.miterLimit) * double(space.maxScale());
  if (withinFixedPointReach(prepared.path, space, reach)) return true;
  // Cut or outlined, the path would start Cairo's dash pattern anew where
  // it enters the box: the dashes are drawn out first, as the paint's
  // effect draws them.
  if (!prepared.dashes.empty()) {
    prepared.dashes.clear();
    if (auto dashed = paint.pathEffect()->filterPath(prepared.path, std::max(space.maxScale(), 1.0f))) {
      prepared.path = std::move(*dashed);
    }
  }
  const double side = kFixedPointReach / 2;
  if (prepared.stroke && !prepared.hairline && !(std::max(width, height) + reach + 2 < side) && space.isFinite() &&
      !space.hasPerspective()) {
    // Too wide for the box: the area it covers, as a fill.
    prepared.path = wideStrokeArea(prepared.path, stroke, space, DeviceBox{-side, -side, side, side});
    prepared.stroke = false;
    prepared.devicePath = true;
    return withinFixedPointReach(prepared.path, Matrix(), 0);
  }
  bool inDeviceSpace = false;
  if (!fitToFixedPointReach(prepared.path, space, reach, !prepared.stroke, width, height, inDeviceSpace)) return false;
  prepared.devicePath = prepared.devicePath || inDeviceSpace;
  return true;
}

}  // namespace qor::gfx::cairo_draw
