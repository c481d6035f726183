#include "engine/gfx/pdf/held_fill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include <glm/geometric.hpp>

#include "engine/gfx/core/decimal_text.h"

namespace qor::gfx {

namespace {

// The affine map from the outline's space to the content stream's.
struct Placement {
  glm::dvec2 origin;
  glm::dvec2 x;
  glm::dvec2 y;
  glm::dvec2 corner;

  glm::dvec2 operator()(glm::vec2 p) const {
    return origin + x * (double(p.x) - corner.x) + y * (double(p.y) - corner.y);
  }
};

glm::dvec2 standInSize(const Rect& bounds) {
  return {std::max(2.0 * (double(bounds.right) - double(bounds.left)), 2.0),
          std::max(2.0 * (double(bounds.bottom) - double(bounds.top)), 2.0)};
}

// The frames of the grids of 1/2^k of the stream's unit, k from 0 to 8:
// the stream's space scaled to the grid within a state of its own.
constexpr std::array<std::string_view, 9> kGridFrames = {
    "q\n",
    "q 0.5 0 0 0.5 0 0 cm\n",
    "q 0.25 0 0 0.25 0 0 cm\n",
    "q 0.125 0 0 0.125 0 0 cm\n",
    "q 0.0625 0 0 0.0625 0 0 cm\n",
    "q 0.03125 0 0 0.03125 0 0 cm\n",
    "q 0.015625 0 0 0.015625 0 0 cm\n",
    "q 0.0078125 0 0 0.0078125 0 0 cm\n",
    "q 0.00390625 0 0 0.00390625 0 0 cm\n",
};

// A point of the stream's space in steps of the grid of `steps` to a unit
// (with Cairo's 256, where Cairo would have put it drawing the point
// itself), as its whole numbers of steps, to `at`; returns the end of it.
char* writePoint(char* at, glm::dvec2 p, double steps) {
  at = writeRoundedWhole(at, p.x * steps);
  *at++ = ' ';
  return writeRoundedWhole(at, p.y * steps);
}

char* writeText(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// The most bytes the operators of an outline of `verbs` take: the grid's
// frame, six numbers and their spaces and operator for a curve, two for a
// point, the fill operator and the frame's end.
std::size_t operatorsBound(std::span<const PathVerb> verbs) {
  constexpr std::size_t kPoint = 2 * kThousandthsSize + 2;
  std::size_t bound = kGridFrames.back().size() + 6;
  for (const PathVerb verb : verbs) {
    bound += verb == PathVerb::Quad || verb == PathVerb::Cubic ? 3 * kPoint + 3 : kPoint + 3;
  }
  return bound;
}

// Where the stand-in of `fill` (of `width` x `height`) lies at `corners`:
// the canvas's map where it puts the corners there (it places the points
// as the canvas would have placed them), else the corners' own.
Placement placementOf(const HeldFill& fill, const std::array<glm::dvec2, 3>& corners, double width, double height) {
  const Matrix& m = fill.toDevice;
  const glm::dvec2 corner{double(fill.bounds.left), double(fill.bounds.top)};
  const Placement canvas{{double(m[Matrix::kScaleX]) * corner.x + double(m[Matrix::kSkewX]) * corner.y +
                              double(m[Matrix::kTransX]),
                          double(m[Matrix::kSkewY]) * corner.x + double(m[Matrix::kScaleY]) * corner.y +
                              double(m[Matrix::kTransY])},
                         {double(m[Matrix::kScaleX]), double(m[Matrix::kSkewY])},
                         {double(m[Matrix::kSkewX]), double(m[Matrix::kScaleY])},
                         corner};
  const std::array<glm::dvec2, 3> expected{canvas.origin, canvas.origin + canvas.x * width,
                                           canvas.origin + canvas.y * height};
  bool agrees = !m.hasPerspective();
  for (std::size_t i = 0; i < 3; ++i) {
    agrees = agrees && std::abs(expected[i].x - corners[i].x) <= 0.01 && std::abs(expected[i].y - corners[i].y) <= 0.01;
  }
  if (agrees) return canvas;
  return {corners[0], (corners[1] - corners[0]) / width, (corners[2] - corners[0]) / height, corner};
}

// The exponent k of the grid of 1/2^k of the stream's unit that `fill`'s
// points go on where `place` puts them: 8 (Cairo's grid) without a
// tolerance, else the least whose step takes at most half of it, where the
// map shrinks the outline most (its smaller singular value).
int gridExponent(const HeldFill& fill, const Placement& place) {
  if (!(fill.tolerance > 0.0f) || !std::isfinite(fill.tolerance)) return 8;
  const glm::dvec2 x = place.x;
  const glm::dvec2 y = place.y;
  const double squares = glm::dot(x, x) + glm::dot(y, y);
  const double det = std::abs(x.x * y.y - x.y * y.x);
  const double spread = std::sqrt(std::max(0.0, squares * squares - 4.0 * det * det));
  const double least = std::sqrt(std::max(0.0, (squares - spread) / 2.0));
  const double allowed = 0.5 * double(fill.tolerance) * least;
  int k = 0;
  while (k < 8 && std::ldexp(1.0, -k) > allowed) ++k;
  return k;
}

}  // namespace

bool canHold(const Path& path) {
  for (const PathVerb verb : path.verbs()) {
    if (verb == PathVerb::Conic) return false;
  }
  return std::all_of(path.points().begin(), path.points().end(),
                     [](glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

HeldFill holdFill(const Path& path, const Matrix& toDevice, float tolerance) {
  return {std::make_shared<const Path>(path), path.bounds(), toDevice, tolerance};
}

Path standInOf(const Rect& bounds) {
  const glm::dvec2 size = standInSize(bounds);
  Path stand;
  stand.moveTo({bounds.left, bounds.top});
  stand.lineTo({float(double(bounds.left) + size.x), bounds.top});
  stand.lineTo({bounds.left, float(double(bounds.top) + size.y)});
  stand.close();
  return stand;
}

void appendHeldFillOperators(std::string& out, const HeldFill& fill, const std::array<glm::dvec2, 3>& corners) {
  const glm::dvec2 size = standInSize(fill.bounds);
  // The stand-in's corners as the page drew them: its points were rounded
  // to floats as these are.
  const double width = double(float(double(fill.bounds.left) + size.x)) - double(fill.bounds.left);
  const double height = double(float(double(fill.bounds.top) + size.y)) - double(fill.bounds.top);
  const Placement place = placementOf(fill, corners, width, height);
  const int exponent = gridExponent(fill, place);
  const double steps = std::ldexp(1.0, exponent);
  const Path& outline = *fill.outline;
  const auto points = outline.points();
  const std::size_t start = out.size();
  // Written straight into the text's room, made once for all of it.
  out.resize_and_overwrite(start + operatorsBound(outline.verbs()), [&](char* data, std::size_t) {
    char* at = writeText(data + start, kGridFrames[std::size_t(exponent)]);
    std::size_t i = 0;
    for (const PathVerb verb : outline.verbs()) {
      switch (verb) {
        case PathVerb::Move:
          at = writeText(writePoint(at, place(points[i++]), steps), " m\n");
          break;
        case PathVerb::Line:
          at = writeText(writePoint(at, place(points[i++]), steps), " l\n");
          break;
        case PathVerb::Quad: {
          // The quadratic curve as the cubic of the same points.
          const glm::dvec2 from = place(points[i - 1]);
          const glm::dvec2 control = place(points[i]);
          const glm::dvec2 to = place(points[i + 1]);
          at = writePoint(at, from + (control - from) * (2.0 / 3.0), steps);
          *at++ = ' ';
          at = writePoint(at, to + (control - to) * (2.0 / 3.0), steps);
          *at++ = ' ';
          at = writeText(writePoint(at, to, steps), " c\n");
          i += 2;
          break;
        }
        case PathVerb::Cubic:
          for (int k = 0; k < 3; ++k) at = writeText(writePoint(at, place(points[i++]), steps), k < 2 ? " " : " c\n");
          break;
        case PathVerb::Close:
          at = writeText(at, "h\n");
          break;
        case PathVerb::Conic:
          i += 2;
          break;
      }
    }
    at = writeText(at, outline.fillRule() == FillRule::EvenOdd ? "f*\nQ" : "f\nQ");
    return std::size_t(at - data);
  });
}

}  // namespace qor::gfx
