/*
 * Stores a path as separate lists of verbs, points and conic weights, and finds its bounds and
 * whether it is a rectangle. A move or line takes one point, a quad or conic two, a cubic three
 * and a close none, with one weight per conic, so readers walk the lists in step. Segments start
 * at the last point stored, and ensureContour() supplies a move where none is open. The shape
 * builders are made of the same calls, while oval_ marks a path that is one oval until something
 * else changes it.
 */
#include "engine/gfx/core/path.h"

#include <algorithm>
#include <cmath>

namespace qor::gfx {

namespace {

// Weight of a conic that traces a quarter of a circle or ellipse (cos 45°).
constexpr float kQuarterArcWeight = 0.70710678118654752f;

using DVec = glm::dvec2;

DVec toD(glm::vec2 p) { return DVec(p.x, p.y); }

// Roots of a t^2 + b t + c = 0 that lie strictly inside (0, 1).
int unitRoots(double a, double b, double c, double roots[2]) {
  int count = 0;
  auto keep = [&](double t) {
    if (t > 0.0 && t < 1.0) roots[count++] = t;
  };
  // With no square term the equation is linear; quads use this on purpose by passing a = 0.
  if (a == 0.0) {
    if (b != 0.0) keep(-c / b);
    return count;
  }
  const double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) return 0;
  // The square root takes the sign of b, so the two never cancel when they are nearly equal. The
  // roots are then q / a and c / q.
  const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
  keep(q / a);
  if (q != 0.0) {
    const double t = c / q;
    // A double root is kept once: 4, -4, 1 gives q = 2, and both q / a and c / q are 0.5.
    if (count == 0 || t != roots[0]) keep(t);
  }
  return count;
}

DVec evalQuad(DVec p0, DVec p1, DVec p2, double t) {
  const double u = 1.0 - t;
  return u * u * p0 + 2.0 * u * t * p1 + t * t * p2;
}

DVec evalConic(DVec p0, DVec p1, DVec p2, double w, double t) {
  const double u = 1.0 - t;
  const DVec num = u * u * p0 + 2.0 * w * u * t * p1 + t * t * p2;
  const double den = u * u + 2.0 * w * u * t + t * t;
  return num / den;
}

DVec evalCubic(DVec p0, DVec p1, DVec p2, DVec p3, double t) {
  const double u = 1.0 - t;
  return u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
}

struct BoundsBuilder {
  // The first point seeds the rectangle, so that the origin is not counted in the bounds of a path
  // that lies away from it.
  bool any = false;
  Rect r;

  void add(glm::vec2 p) {
    if (!any) {
      r = {p.x, p.y, p.x, p.y};
      any = true;
      return;
    }
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  void add(DVec p) { add(glm::vec2(static_cast<float>(p.x), static_cast<float>(p.y))); }
};

bool isFinite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Room for `more` elements; the capacity at least doubles when it grows, so
// that a path of many shapes still grows in amortised constant time.
template <typename T>
void roomFor(std::vector<T>& list, std::size_t more) {
  if (list.capacity() - list.size() < more) list.reserve(std::max(list.size() + more, list.capacity() * 2));
}

}  // namespace

Rect Rect::sorted() const {
  return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

void Path::moveTo(glm::vec2 p) {
  oval_.reset();
  verbs_.push_back(PathVerb::Move);
  points_.push_back(p);
  contourStart_ = p;
}

// An empty path starts at the origin, and after a close the next contour starts where the closed
// one did. A line added after addRect thus leaves from the rectangle's left top corner.
void Path::ensureContour() {
  if (verbs_.empty()) {
    moveTo({0.0f, 0.0f});
  } else if (verbs_.back() == PathVerb::Close) {
    moveTo(contourStart_);
  }
}

void Path::makeRoom(std::size_t verbs, std::size_t points, std::size_t weights) {
  roomFor(verbs_, verbs);
  roomFor(points_, points);
  if (weights != 0) roomFor(conicWeights_, weights);
}

void Path::lineTo(glm::vec2 p) {
  oval_.reset();
  ensureContour();
  verbs_.push_back(PathVerb::Line);
  points_.push_back(p);
}

void Path::quadTo(glm::vec2 control, glm::vec2 end) {
  oval_.reset();
  ensureContour();
  verbs_.push_back(PathVerb::Quad);
  points_.push_back(control);
  points_.push_back(end);
}

void Path::conicTo(glm::vec2 control, glm::vec2 end, float weight) {
  oval_.reset();
  ensureContour();
  verbs_.push_back(PathVerb::Conic);
  points_.push_back(control);
  points_.push_back(end);
  conicWeights_.push_back(weight);
}

void Path::cubicTo(glm::vec2 control1, glm::vec2 control2, glm::vec2 end) {
  oval_.reset();
  ensureContour();
  verbs_.push_back(PathVerb::Cubic);
  points_.push_back(control1);
  points_.push_back(control2);
  points_.push_back(end);
}

void Path::close() {
  // Closing an empty or already closed path adds nothing, so a second call does no harm to the
  // verb list.
  if (verbs_.empty() || verbs_.back() == PathVerb::Close) return;
  verbs_.push_back(PathVerb::Close);
}

// The fill rule is not touched, and the cleared vectors keep their capacity for the next outline.
void Path::reset() {
  oval_.reset();
  verbs_.clear();
  points_.clear();
  conicWeights_.clear();
  contourStart_ = {0.0f, 0.0f};
}

void Path::addRect(const Rect& rect, PathDirection dir) {
  const Rect r = rect.sorted();
  // Move, three lines and close, with four points: the fourth side is the closing edge and has no
  // line of its own.
  makeRoom(5, 4, 0);
  moveTo({r.left, r.top});
  if (dir == PathDirection::Clockwise) {
    lineTo({r.right, r.top});
    lineTo({r.right, r.bottom});
    lineTo({r.left, r.bottom});
  } else {
    lineTo({r.left, r.bottom});
    lineTo({r.right, r.bottom});
    lineTo({r.right, r.top});
  }
  close();
}

void Path::addOval(const Rect& rect, PathDirection dir) {
  // Read before the first move is added, after which the path is no longer empty.
  const bool alone = verbs_.empty();
  const Rect r = rect.sorted();
  const float cx = r.left + r.width() * 0.5f;
  const float cy = r.top + r.height() * 0.5f;
  const float w = kQuarterArcWeight;
  // One move, four conics and a close; one starting point and two for each conic make nine.
  makeRoom(6, 9, 4);
  moveTo({r.right, cy});
  if (dir == PathDirection::Clockwise) {
    conicTo({r.right, r.bottom}, {cx, r.bottom}, w);
    conicTo({r.left, r.bottom}, {r.left, cy}, w);
    conicTo({r.left, r.top}, {cx, r.top}, w);
    conicTo({r.right, r.top}, {r.right, cy}, w);
  } else {
    conicTo({r.right, r.top}, {cx, r.top}, w);
    conicTo({r.left, r.top}, {r.left, cy}, w);
    conicTo({r.left, r.bottom}, {cx, r.bottom}, w);
    conicTo({r.right, r.bottom}, {r.right, cy}, w);
  }
  close();
  // Set last, because every moveTo and conicTo above clears it.
  if (alone) oval_ = r;
}

void Path::addRoundRect(const Rect& rect, float rx, float ry, PathDirection dir) {
  const CornerRadii c{rx, ry};
  addRoundRect(rect, {c, c, c, c}, dir);
}

void Path::addRoundRect(const Rect& rect, const std::array<CornerRadii, 4>& radii, PathDirection dir) {
  const Rect r = rect.sorted();
  std::array<CornerRadii, 4> rad = radii;
  bool anyRound = false;
  for (auto& c : rad) {
    // A corner needs both radii above zero; otherwise it is square, whatever its other radius.
    const bool usable = std::isfinite(c.x) && std::isfinite(c.y) && c.x > 0.0f && c.y > 0.0f;
    if (!usable) c = {0.0f, 0.0f};
    anyRound = anyRound || usable;
  }
  // An empty rectangle or one of infinite size goes here too, so the fitting below works with
  // positive, finite sides.
  if (!anyRound || r.isEmpty() || !std::isfinite(r.width()) || !std::isfinite(r.height())) {
    addRect(r, dir);
    return;
  }

  enum { TL, TR, BR, BL };
  // One common factor so that the radii on every side fit into it.
  double scale = 1.0;
  auto fit = [&scale](double side, double a, double b) {
    // On a side of 100, radii of 80 and 40 add up to 120, so the factor is 100 / 120 and they
    // become about 66.7 and 33.3. The smallest factor of the four sides wins and applies to all
    // radii, which keeps each corner's proportions.
    if (a + b > side) scale = std::min(scale, side / (a + b));
  };
  fit(r.width(), rad[TL].x, rad[TR].x);
  fit(r.width(), rad[BL].x, rad[BR].x);
  fit(r.height(), rad[TL].y, rad[BL].y);
  fit(r.height(), rad[TR].y, rad[BR].y);
  if (scale < 1.0) {
    for (auto& c : rad) {
      c = {static_cast<float>(c.x * scale), static_cast<float>(c.y * scale)};
    }
  }

  const float L = r.left, T = r.top, R = r.right, B = r.bottom;
  const float w = kQuarterArcWeight;
  // At a square corner the line before has already reached the corner point, so nothing is added.
  auto corner = [&](int index, glm::vec2 cornerPoint, glm::vec2 end) {
    if (rad[index].x > 0.0f) conicTo(cornerPoint, end, w);
  };
  if (dir == PathDirection::Clockwise) {
    // The contour starts at the lower end of the left side, and the last corner leads back to this
    // very point.
    moveTo({L, B - rad[BL].y});
    lineTo({L, T + rad[TL].y});
    corner(TL, {L, T}, {L + rad[TL].x, T});
    lineTo({R - rad[TR].x, T});
    corner(TR, {R, T}, {R, T + rad[TR].y});
    lineTo({R, B - rad[BR].y});
    corner(BR, {R, B}, {R - rad[BR].x, B});
    lineTo({L + rad[BL].x, B});
    corner(BL, {L, B}, {L, B - rad[BL].y});
  } else {
    moveTo({L, T + rad[TL].y});
    lineTo({L, B - rad[BL].y});
    corner(BL, {L, B}, {L + rad[BL].x, B});
    lineTo({R - rad[BR].x, B});
    corner(BR, {R, B}, {R, B - rad[BR].y});
    lineTo({R, T + rad[TR].y});
    corner(TR, {R, T}, {R - rad[TR].x, T});
    lineTo({L + rad[TL].x, T});
    corner(TL, {L, T}, {L, T + rad[TL].y});
  }
  close();
}

// Affine only: the third row is not read, so Matrix::mapPath sends matrices with perspective
// another way. Conic weights stay as they are under an affine map.
void Path::transform(const glm::mat3& m) {
  oval_.reset();
  for (auto& p : points_) {
    p = glm::vec2(m[0][0] * p.x + m[1][0] * p.y + m[2][0], m[0][1] * p.x + m[1][1] * p.y + m[2][1]);
  }
  // The start must move with the points, or a segment added after a close would set off from the
  // old place.
  contourStart_ = glm::vec2(m[0][0] * contourStart_.x + m[1][0] * contourStart_.y + m[2][0],
                            m[0][1] * contourStart_.x + m[1][1] * contourStart_.y + m[2][1]);
}

// Tight bounds: the end points and the places where a curve turns back on either axis, not the
// control points.
Rect Path::bounds() const {
  BoundsBuilder out;
  // Of lines alone (a traced or grown outline of a page's worth of points):
  // every point is on the path, taken in order without the verbs' walk.
  const auto curve = [](PathVerb v) { return v == PathVerb::Quad || v == PathVerb::Conic || v == PathVerb::Cubic; };
  if (std::none_of(verbs_.begin(), verbs_.end(), curve)) {
    for (const glm::vec2 p : points_) out.add(p);
    return out.r;
  }
  std::size_t pi = 0;
  std::size_t wi = 0;
  glm::vec2 last{0.0f, 0.0f};
  double roots[2];
  for (const PathVerb verb : verbs_) {
    switch (verb) {
      case PathVerb::Move:
      case PathVerb::Line:
        last = points_[pi++];
        out.add(last);
        break;
      case PathVerb::Quad: {
        const DVec p0 = toD(last), p1 = toD(points_[pi]), p2 = toD(points_[pi + 1]);
        // Each axis is solved by itself, but the whole point is added; it lies on the curve, so it
        // cannot make the bounds too large.
        for (int axis = 0; axis < 2; ++axis) {
          // Derivative zero: (p1 - p0) + t (p0 - 2 p1 + p2) = 0.
          const int n = unitRoots(0.0, p0[axis] - 2.0 * p1[axis] + p2[axis], p1[axis] - p0[axis], roots);
          // For (0, 0), (5, 10), (10, 0) the y axis gives -20 t + 10 = 0, so t = 0.5 and y = 5,
          // half the control point's height.
          for (int i = 0; i < n; ++i) out.add(evalQuad(p0, p1, p2, roots[i]));
        }
        last = points_[pi + 1];
        out.add(last);
        pi += 2;
        break;
      }
      case PathVerb::Conic: {
        const DVec p0 = toD(last), p1 = toD(points_[pi]), p2 = toD(points_[pi + 1]);
        // Weights have an index of their own, since conics alone use them.
        const double w = conicWeights_[wi++];
        for (int axis = 0; axis < 2; ++axis) {
          // Numerator of the derivative of the rational curve, divided by 2.
          const double a20 = p2[axis] - p0[axis];
          // With w = 1 the square term below drops out, leaving the same equation as for a quad.
          const double a10 = p1[axis] - p0[axis];
          const int n = unitRoots(a20 * (w - 1.0), a20 - 2.0 * w * a10, w * a10, roots);
          for (int i = 0; i < n; ++i) out.add(evalConic(p0, p1, p2, w, roots[i]));
        }
        last = points_[pi + 1];
        out.add(last);
        pi += 2;
        break;
      }
      case PathVerb::Cubic: {
        const DVec p0 = toD(last), p1 = toD(points_[pi]), p2 = toD(points_[pi + 1]), p3 = toD(points_[pi + 2]);
        for (int axis = 0; axis < 2; ++axis) {
          // Derivative divided by 3.
          const double a = -p0[axis] + 3.0 * p1[axis] - 3.0 * p2[axis] + p3[axis];
          const double b = 2.0 * (p0[axis] - 2.0 * p1[axis] + p2[axis]);
          const double c = p1[axis] - p0[axis];
          const int n = unitRoots(a, b, c, roots);
          for (int i = 0; i < n; ++i) out.add(evalCubic(p0, p1, p2, p3, roots[i]));
        }
        last = points_[pi + 2];
        out.add(last);
        pi += 3;
        break;
      }
      // The closing line joins two points already counted. `last` can stay as it is, because
      // ensureContour puts a move before any segment that follows a close.
      case PathVerb::Close:
        break;
    }
  }
  return out.r;
}

// Accepts one closed contour in either direction, from any starting point and with extra points
// along its sides.
bool Path::isRect(Rect* rect) const {
  // Exactly: move, one or more lines, close.
  if (verbs_.size() < 3 || verbs_.front() != PathVerb::Move || verbs_.back() != PathVerb::Close) return false;
  for (std::size_t i = 1; i + 1 < verbs_.size(); ++i) {
    if (verbs_[i] != PathVerb::Line) return false;
  }
  for (const auto& p : points_) {
    if (!isFinite(p)) return false;
  }

  // Directions of the non-empty edges, the closing edge included, with runs
  // of the same direction merged: 0 +x, 1 +y, 2 -x, 3 -y.
  std::vector<int> dirs;
  const std::size_t n = points_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The index wraps, so the last edge runs from the final point to the first; it has zero length
    // if the path already returned there.
    const glm::vec2 d = points_[(i + 1) % n] - points_[i];
    if (d.x == 0.0f && d.y == 0.0f) continue;
    // The test is exact: an edge that leans by any amount rules the path out.
    if (d.x != 0.0f && d.y != 0.0f) return false;
    const int dir = d.x > 0.0f ? 0 : d.y > 0.0f ? 1 : d.x < 0.0f ? 2 : 3;
    if (dirs.empty() || dirs.back() != dir) dirs.push_back(dir);
    // Five runs can still be a rectangle, when the contour starts partway along a side. Starting
    // in the middle of the top gives 0, 1, 2, 3, 0, and the check after the loop joins the last
    // run to the first.
    if (dirs.size() > 5) return false;
  }
  if (dirs.size() == 5 && dirs.front() == dirs.back()) dirs.pop_back();
  if (dirs.size() != 4) return false;
  // 0, 1, 2, 3 and its reverse pass, while a line run back and forth as 0, 2, 0, 2 fails.
  for (std::size_t i = 0; i < 4; ++i) {
    // Each side turns by a quarter to the next and the opposite side runs back.
    if ((dirs[i] + 2) % 4 != dirs[(i + 2) % 4] || dirs[i] % 2 == dirs[(i + 1) % 4] % 2) return false;
  }
  // `rect` may be null, and it is written only on success.
  if (rect != nullptr) {
    BoundsBuilder b;
    for (const auto& p : points_) b.add(p);
    *rect = b.r;
  }
  return true;
}

// oval_ and contourStart_ are left out, so an oval from addOval equals the same curves added one
// by one.
bool Path::operator==(const Path& other) const {
  return fillRule_ == other.fillRule_ && verbs_ == other.verbs_ && points_ == other.points_ &&
         conicWeights_ == other.conicWeights_;
}

}  // namespace qor::gfx
