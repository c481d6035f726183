#include "engine/gfx/cairo/fixed_point_reach.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/cairo/double_double.h"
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
  PreciseVec2 mapPrecisely(const PreciseVec2& p) const {
    return {p.x.times(a) + p.y.times(b) + DoubleDouble(tx), p.x.times(c) + p.y.times(d) + DoubleDouble(ty)};
  }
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
// its halves are flat. The halving keeps twice the precision of a double:
// a curve from the canvas out to 1e20 pixels and back crosses the canvas
// where its control points nearly cancel, which doubles place thousands
// of pixels off.
void addCubic(const PreciseVec2 (&p)[4], const Affine& m, const DeviceBox& box, int halvings,
              std::vector<Step>& out) {
  const Point q[4] = {p[0].value(), p[1].value(), p[2].value(), p[3].value()};
  const Point d[4] = {m.map(q[0]), m.map(q[1]), m.map(q[2]), m.map(q[3])};
  if (allInside(box, d)) {
    out.push_back({PathVerb::Cubic, q[1], q[2], q[3]});
    return;
  }
  if (halvings == 0 || beyondOneEdge(box, d) || flat(d)) {
    out.push_back(lineTo(q[3]));
    return;
  }
  const PreciseVec2 a = p[0].midpoint(p[1]), b = p[1].midpoint(p[2]), c = p[2].midpoint(p[3]);
  const PreciseVec2 ab = a.midpoint(b), bc = b.midpoint(c), mid = ab.midpoint(bc);
  addCubic({p[0], a, ab, mid}, m, box, halvings - 1, out);
  addCubic({mid, bc, c, p[3]}, m, box, halvings - 1, out);
}

// The cubic the canvas draws for a segment (path.cpp: quadratics exactly,
// conics by their ends, tangents and midpoint distance).
void segmentCubic(const PathSegment& s, PreciseVec2 (&p)[4]) {
  const PreciseVec2 p0(Point(s.pts[0])), p1(Point(s.pts[1])), p2(Point(s.pts[2]));
  // From `from` the fraction `k` of the way to `to`.
  auto toward = [](const PreciseVec2& from, const PreciseVec2& to, double k) {
    return PreciseVec2{from.x + (to.x - from.x).times(k), from.y + (to.y - from.y).times(k)};
  };
  switch (s.verb) {
    case PathVerb::Quad: {
      p[1] = toward(p0, p1, 2.0 / 3.0);
      p[2] = toward(p2, p1, 2.0 / 3.0);
      p[3] = p2;
      break;
    }
    case PathVerb::Conic: {
      const double k = 4.0 * s.weight / (3.0 * (1.0 + s.weight));
      p[1] = toward(p0, p1, k);
      p[2] = toward(p2, p1, k);
      p[3] = p2;
      break;
    }
    default: {
      p[1] = p1;
      p[2] = p2;
      p[3] = PreciseVec2(Point(s.pts[3]));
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

// Where a cut takes the points of a path: `toDevice` maps them into device
// space (precisely, so that the points of a curve that nearly cancel keep
// their sum), else they stay in the path's space.
struct CutSpace {
  const Affine& m;
  bool toDevice;
  PreciseVec2 at(const PreciseVec2& p) const { return toDevice ? m.mapPrecisely(p) : p; }
  Point at(glm::vec2 p) const { return at(PreciseVec2(Point(p))).value(); }
  glm::vec2 atFloat(glm::vec2 p) const {
    const Point d = at(p);
    return {float(d.x), float(d.y)};
  }
  // The matrix from the space the cut works in to the device.
  Affine toBox() const { return toDevice ? Affine(Matrix()) : m; }
};

// Adds a contour that lies in the box whole as it is.
void addWhole(const std::vector<PathSegment>& segments, const CutSpace& space, Path& out) {
  for (const PathSegment& s : segments) {
    switch (s.verb) {
      case PathVerb::Move: out.moveTo(space.atFloat(s.pts[0])); break;
      case PathVerb::Line: out.lineTo(space.atFloat(s.pts[1])); break;
      case PathVerb::Quad: out.quadTo(space.atFloat(s.pts[1]), space.atFloat(s.pts[2])); break;
      case PathVerb::Conic: out.conicTo(space.atFloat(s.pts[1]), space.atFloat(s.pts[2]), s.weight); break;
      case PathVerb::Cubic:
        out.cubicTo(space.atFloat(s.pts[1]), space.atFloat(s.pts[2]), space.atFloat(s.pts[3]));
        break;
      case PathVerb::Close: out.close(); break;
    }
  }
}

// Cuts one contour, given as its segments, to the box.
void cutContour(const std::vector<PathSegment>& segments, const CutSpace& space, const DeviceBox& box, bool asArea,
                Path& out) {
  const bool whole = std::all_of(segments.begin(), segments.end(),
                                 [&](const PathSegment& s) { return segmentInside(s, space.m, box); });
  if (whole) {
    addWhole(segments, space, out);
    return;
  }
  const Affine toBox = space.toBox();
  Contour contour;
  contour.start = space.at(segments.front().pts[0]);
  for (const PathSegment& s : segments) {
    if (s.verb == PathVerb::Move) continue;
    if (s.verb == PathVerb::Close) {
      contour.closed = true;
    } else if (s.verb == PathVerb::Line) {
      contour.steps.push_back(lineTo(space.at(s.pts[1])));
    } else if (segmentInside(s, space.m, box)) {
      // As it is, so that Cairo flattens it as it does the same curve
      // elsewhere.
      const int last = s.verb == PathVerb::Cubic ? 3 : 2;
      contour.steps.push_back({s.verb, space.at(s.pts[1]), space.at(s.pts[2]), space.at(s.pts[last]), s.weight});
    } else {
      PreciseVec2 p[4];
      segmentCubic(s, p);
      for (PreciseVec2& q : p) q = space.at(q);
      addCubic(p, toBox, box, kMaxHalvings, contour.steps);
    }
  }
  contour.closed = contour.closed || asArea;
  cutAndAdd(std::move(contour), toBox, box, out);
}

// cutToDeviceBox, the result in device space when `toDevice`.
Path cutPath(const Path& path, const Matrix& m, const DeviceBox& box, bool asArea, bool toDevice) {
  Path out;
  out.setFillRule(path.fillRule());
  const Affine a(m);
  const CutSpace space{a, toDevice};
  PathIter it(path);
  PathSegment s;
  std::vector<PathSegment> contour;
  auto flush = [&] {
    if (!contour.empty()) cutContour(contour, space, box, asArea, out);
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

// The box a path is cut to around a canvas of `width` by `height` pixels.
DeviceBox cutBox(int width, int height) {
  return {-kCutMargin, -kCutMargin, double(width) + kCutMargin, double(height) + kCutMargin};
}

}  // namespace

bool withinFixedPointReach(const Path& path, const Matrix& m, double grow) {
  if (!m.isFinite() || m.hasPerspective() || !std::isfinite(grow)) return false;
  const Affine a(m);
  auto within = [&](glm::vec2 p, double reach) {
    const Point d = a.map(Point(p));
    return std::abs(d.x) <= reach - grow && std::abs(d.y) <= reach - grow;
  };
  PathIter it(path);
  PathSegment s;
  while (it.next(s)) {
    const int points = s.verb == PathVerb::Move ? 1 : s.verb == PathVerb::Cubic ? 4 : s.verb == PathVerb::Close ? 0
                       : s.verb == PathVerb::Line ? 2 : 3;
    const double reach = points > 2 ? kCurveReach : kFixedPointReach;
    for (int i = 0; i < points; ++i) {
      if (!within(s.pts[std::size_t(i)], reach)) return false;
    }
  }
  return true;
}

Path cutToDeviceBox(const Path& path, const Matrix& m, const DeviceBox& box, bool asArea) {
  return cutPath(path, m, box, asArea, false);
}

bool fitToFixedPointReach(Path& path, const Matrix& m, double grow, bool asArea, int width, int height,
                          bool& inDeviceSpace) {
  inDeviceSpace = false;
  if (withinFixedPointReach(path, m, grow)) return true;
  // The box lies far enough off the canvas that curves are halved only
  // there (Cairo flattens the halves of a curve a little differently from
  // the whole), and the outline of a stroke along its edges, and the
  // antialiasing beside it, stays out of the canvas.
  if (!(grow + 2 < kCutMargin) || !m.isFinite() || m.hasPerspective()) return false;
  const DeviceBox box = cutBox(width, height);
  if (asArea) {
    // Where the cut crosses the box lies far from the origin of the path's
    // own space when the matrix moves it back (a block at x = -1e20, 2e20
    // wide): in single precision only device space holds it.
    path = cutPath(path, m, box, true, true);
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
  if (prepared.stroke && !prepared.hairline && !(reach + 2 < kCutMargin) && space.isFinite() &&
      !space.hasPerspective()) {
    // Too wide for the box: the area it covers, as a fill.
    prepared.path = wideStrokeArea(prepared.path, stroke, space, cutBox(width, height));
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
