// A 2D vector path in single precision: contours of lines, quadratic, conic
// and cubic curves, with a fill rule. Coordinates follow the screen: x grows
// to the right, y grows downwards, so "clockwise" is clockwise as seen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

namespace qor::gfx {

// An axis-aligned rectangle given by its edges. A sorted rectangle has
// left <= right and top <= bottom.
struct Rect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  float width() const { return right - left; }
  float height() const { return bottom - top; }
  // True when the rectangle encloses no area (also for unsorted edges).
  bool isEmpty() const { return !(left < right && top < bottom); }
  Rect sorted() const;

  bool operator==(const Rect&) const = default;
};

enum class FillRule : std::uint8_t {
  Winding,  // inside where the winding number is not zero
  EvenOdd,  // inside where the winding number is odd
};

enum class PathDirection : std::uint8_t { Clockwise, CounterClockwise };

// Each verb takes its points from the point list in order: Move 1, Line 1,
// Quad 2 (control, end), Conic 2 (control, end) and one weight, Cubic 3
// (control, control, end), Close none.
enum class PathVerb : std::uint8_t { Move, Line, Quad, Conic, Cubic, Close };

// The radii of one corner of a rounded rectangle (horizontal, vertical).
using CornerRadii = glm::vec2;

class Path {
 public:
  Path() = default;

  FillRule fillRule() const { return fillRule_; }
  void setFillRule(FillRule rule) { fillRule_ = rule; }

  // Starts a new contour at `p`.
  void moveTo(glm::vec2 p);
  // The drawing verbs continue the open contour; without one (on an empty
  // path or after a close) they first start a contour at the start point of
  // the last contour, or at (0, 0) on an empty path.
  void lineTo(glm::vec2 p);
  void quadTo(glm::vec2 control, glm::vec2 end);
  // A rational quadratic curve: weight 1 is the quadratic curve, a weight
  // below 1 an elliptic arc, above 1 a hyperbolic one. Weights that are not
  // finite or not positive are stored as given; callers pass sane weights.
  void conicTo(glm::vec2 control, glm::vec2 end, float weight);
  void cubicTo(glm::vec2 control1, glm::vec2 control2, glm::vec2 end);
  // Closes the open contour with a straight line back to its start. Does
  // nothing when no contour is open.
  void close();
  // A closed contour of lines through the `count` points pointAt(0) to
  // pointAt(count - 1): what moveTo, lineTo for each of the others and
  // close add, in one step (the hundred thousand points of a grown page of
  // text's outline spent a tenth of the growing in those calls).
  template <typename PointAt>
  void addClosedPolyline(std::size_t count, const PointAt& pointAt);

  // Closed contour of the rectangle's corners; clockwise it runs top-left,
  // top-right, bottom-right, bottom-left, counter-clockwise top-left,
  // bottom-left, bottom-right, top-right. The rectangle is sorted first.
  void addRect(const Rect& rect, PathDirection dir = PathDirection::Clockwise);

  // Closed contour of the ellipse inscribed in the rectangle, four conic
  // quarter arcs starting at the right-middle point; clockwise it passes the
  // bottom-middle point next, counter-clockwise the top-middle point.
  void addOval(const Rect& rect, PathDirection dir = PathDirection::Clockwise);

  // Closed contour of a rounded rectangle with the radii of the top-left,
  // top-right, bottom-right and bottom-left corners, in that order.
  //
  // The radii are made usable first: a corner with a radius that is not
  // finite or not above 0 in either direction becomes square, and when the
  // radii of two corners together exceed the side between them all radii
  // are scaled down by one common factor so that they fit. When every
  // corner is then square this adds `addRect(rect, dir)`.
  //
  // Otherwise the contour starts on the left edge at the lower end of its
  // straight part (left, bottom - bottom-left radius). Clockwise it goes up
  // the left edge, round the top-left corner, along the top, and so on;
  // counter-clockwise it starts at the upper end of the left edge's straight
  // part (left, top + top-left radius) and goes down. Each side is a line
  // (possibly of zero length); each rounded corner is a conic quarter arc.
  void addRoundRect(const Rect& rect, const std::array<CornerRadii, 4>& radii,
                    PathDirection dir = PathDirection::Clockwise);
  // The same with one radius pair for every corner.
  void addRoundRect(const Rect& rect, float rx, float ry, PathDirection dir = PathDirection::Clockwise);

  // Maps every point by the affine part of `m` (column-major, applied to
  // column vectors (x, y, 1); the bottom row is ignored). Conic weights and
  // the fill rule stay.
  void transform(const glm::mat3& m);

  // The smallest rectangle that contains the path: the exact extent of its
  // lines and curves (curve extrema included, not their control points),
  // together with the points of contours that consist of a lone move. An
  // empty path has the bounds (0, 0, 0, 0).
  Rect bounds() const;

  // True when the path is exactly one closed contour of straight lines that
  // traces an axis-aligned rectangle of non-zero area, in either direction
  // and starting at any corner or edge point. Points repeated in place and
  // points in the middle of a side are allowed; a contour that turns back
  // on itself is not a rectangle. On success `rect` (when given) receives
  // the sorted rectangle.
  bool isRect(Rect* rect = nullptr) const;

  // True when `p` is inside the path by its fill rule. Points on an edge
  // count as inside. Curves are tested through a fine flattening.
  bool contains(glm::vec2 p) const;

  // True while the path is exactly one oval added by addOval to an empty
  // path; `bounds` (when given) receives the oval's sorted rectangle. Any
  // later change of the path ends it.
  bool isOval(Rect* bounds = nullptr) const {
    if (oval_ && bounds != nullptr) *bounds = *oval_;
    return oval_.has_value();
  }

  // Room for `verbs` more verbs and `points` more points, for a path built
  // of many known parts.
  void reserve(std::size_t verbs, std::size_t points) { makeRoom(verbs, points, 0); }

  // True for a path without verbs (no contour, not even a lone move).
  bool isEmpty() const { return verbs_.empty(); }
  void reset();

  std::span<const PathVerb> verbs() const { return verbs_; }
  std::span<const glm::vec2> points() const { return points_; }
  std::span<const float> conicWeights() const { return conicWeights_; }

  // Same fill rule, verbs, points and weights, compared exactly.
  bool operator==(const Path& other) const;

 private:
  void ensureContour();
  // Room for a shape of known size, so that adding it allocates each list
  // at most once.
  void makeRoom(std::size_t verbs, std::size_t points, std::size_t weights);

  std::vector<PathVerb> verbs_;
  std::vector<glm::vec2> points_;
  std::vector<float> conicWeights_;
  FillRule fillRule_ = FillRule::Winding;
  // Start point of the last contour, where a drawing verb after a close
  // starts the next one.
  glm::vec2 contourStart_{0.0f, 0.0f};
  std::optional<Rect> oval_;
};

template <typename PointAt>
void Path::addClosedPolyline(std::size_t count, const PointAt& pointAt) {
  if (count == 0) return;
  oval_.reset();
  verbs_.push_back(PathVerb::Move);
  verbs_.insert(verbs_.end(), count - 1, PathVerb::Line);
  verbs_.push_back(PathVerb::Close);
  const std::size_t first = points_.size();
  points_.resize(first + count);
  for (std::size_t i = 0; i < count; ++i) points_[first + i] = pointAt(i);
  contourStart_ = points_[first];
}

}  // namespace qor::gfx
