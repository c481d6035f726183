/*
 * Replaces each closed contour with a chain of cubics passing near the end points of its segments;
 * the control points of source curves are ignored. smoothPath gathers those points, repeats the
 * first at a Close and hands them to a PathFitter, which fits by least squares and splits where
 * the curve strays. The fit returns as a flat list, four points to a cubic, with neighbouring
 * cubics both holding their shared point.
 */
#include "engine/gfx/pathops/smoothing.h"

#include <cmath>

#include "engine/gfx/core/path_iter.h"

namespace qor::gfx {

namespace {

glm::vec2 normalized(glm::vec2 v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  return len > 0 ? v / len : glm::vec2(0, 0);
}
float distance(glm::vec2 a, glm::vec2 b) {
  const glm::vec2 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y);
}
float dot(glm::vec2 a, glm::vec2 b) { return a.x * b.x + a.y * b.y; }

glm::vec2 bezier(const glm::vec2 c[4], float t) {
  // de Casteljau.
  glm::vec2 p[4] = {c[0], c[1], c[2], c[3]};
  for (int k = 1; k < 4; ++k)
    for (int i = 0; i < 4 - k; ++i) p[i] = p[i] * (1 - t) + p[i + 1] * t;
  return p[0];
}

}  // namespace

// Only neighbouring repeats are dropped, so the start repeated at the end of a closed contour
// stays, as fit needs.
PathFitter::PathFitter(const std::vector<glm::vec2>& points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 0 || points[i] != points[i - 1]) points_.push_back(points[i]);
  }
}

std::vector<glm::vec2> PathFitter::fit(float error) const {
  std::vector<glm::vec2> out;
  const int n = int(points_.size());
  if (n < 2) return out;
  // Closed: the first and last curves meet at the start with collinear
  // handles.
  const glm::vec2 t1 = n > 2 ? normalized(points_[1] - points_[n - 2]) : normalized(points_[1] - points_[0]);
  // Each handle points into the span from its own end, hence -t1 at the last point.
  fitSpan(0, n - 1, t1, -t1, error, out);
  return out;
}

void PathFitter::fitSpan(int first, int last, glm::vec2 t1, glm::vec2 t2, float error, std::vector<glm::vec2>& out) const {
  const glm::vec2 A = points_[first], B = points_[last];
  if (last - first == 1) {
    const float d = distance(A, B) / 3;
    out.insert(out.end(), {A, A + t1 * d, B + t2 * d, B});
    return;
  }
  const int count = last - first + 1;
  // Parameters by chord length: points 0, 1 and 4 units along get 0, 0.25 and 1.
  std::vector<float> u(count, 0.0f);
  for (int i = 1; i < count; ++i) u[i] = u[i - 1] + distance(points_[first + i], points_[first + i - 1]);
  if (u.back() > 0) {
    for (int i = 1; i < count; ++i) u[i] /= u.back();
  }
  float c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
  for (int i = 0; i < count; ++i) {
    const float t = u[i], s = 1 - t;
    const float b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
    const glm::vec2 a1 = t1 * b1, a2 = t2 * b2;
    // What the end points alone leave of this point; the handle lengths alpha1 and alpha2 are
    // solved to make it up.
    const glm::vec2 r = points_[first + i] - A * (b0 + b1) - B * (b2 + b3);
    c11 += dot(a1, a1);
    c12 += dot(a1, a2);
    c22 += dot(a2, a2);
    x1 += dot(a1, r);
    x2 += dot(a2, r);
  }
  float alpha1, alpha2;
  const float det = c11 * c22 - c12 * c12;
  if (std::abs(det) > 1e-6f) {
    alpha1 = (x1 * c22 - x2 * c12) / det;
    alpha2 = (c11 * x2 - c12 * x1) / det;
  } else {
    // Nearly singular: one length is solved for both handles.
    const float c = std::abs(c11 + c12) > 1e-6f ? x1 / (c11 + c12) : std::abs(c12 + c22) > 1e-6f ? x2 / (c12 + c22) : 0;
    alpha1 = alpha2 = c;
  }
  const float s = distance(B, A);
  if (alpha1 < 1e-6f * s || alpha2 < 1e-6f * s) {
    alpha1 = alpha2 = s / 3;
  } else {
    const glm::vec2 h1 = t1 * alpha1, h2 = t2 * alpha2, v = B - A;
    // Handles that together reach past the chord could overlap: on a chord of 10, reaches of 6 and
    // 5 give 110 > 100, so both become 10 / 3.
    if (dot(h1, v) - dot(h2, v) > s * s) alpha1 = alpha2 = s / 3;
  }
  const glm::vec2 curve[4] = {A, A + t1 * alpha1, B + t2 * alpha2, B};
  float worst = -1;
  // Stays strictly between first and last, so both halves are shorter and the recursion ends.
  int split = first + 1;
  for (int i = 1; i < count - 1; ++i) {
    const float d = distance(points_[first + i], bezier(curve, u[i]));
    if (d >= worst) {
      worst = d;
      split = first + i;
    }
  }
  if (worst < error) {
    out.insert(out.end(), curve, curve + 4);
    return;
  }
  // Points back into the first half; its negation starts the second, keeping the join's handles
  // collinear.
  const glm::vec2 tc = normalized(points_[split - 1] - points_[split + 1]);
  fitSpan(first, split, t1, tc, error, out);
  fitSpan(split, last, -tc, t2, error, out);
}

Path smoothPath(const Path& source, float error) {
  Path result;
  std::vector<glm::vec2> points;
  PathIter it(source);
  PathSegment s;
  while (it.next(s)) {
    switch (s.verb) {
      case PathVerb::Move: points.push_back(s.pts[0]); break;
      case PathVerb::Line: points.push_back(s.pts[1]); break;
      case PathVerb::Quad:
      case PathVerb::Conic: points.push_back(s.pts[2]); break;
      case PathVerb::Cubic: points.push_back(s.pts[3]); break;
      case PathVerb::Close: {
        if (!points.empty()) {
          points.push_back(points.front());
          const auto fitted = PathFitter(points).fit(error);
          if (fitted.size() >= 4) {
            result.moveTo(fitted[0]);
            // fitted[i] is skipped, being the point the previous cubic ended on.
            for (std::size_t i = 0; i + 3 < fitted.size(); i += 4) result.cubicTo(fitted[i + 1], fitted[i + 2], fitted[i + 3]);
            result.close();
          }
        }
        points.clear();
        break;
      }
    }
  }
  return result;
}

}  // namespace qor::gfx
