/*
 * Rounds the corners of paths in two separate ways. roundCorners measures a polygon's edges,
 * decides which vertices are corners, trims the edges around them and joins the trimmed ends with
 * cubic curves; a path that is not a single closed polygon goes to roundCurvedCorners.
 * roundCornersLegacy instead walks the verbs once, rounds between lines with quadratic curves and
 * copies curves as they are. Both return the path unchanged for a radius they cannot use, and both
 * keep its fill rule.
 */
#include "engine/gfx/pathops/corners.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/gfx/pathops/corners_general.h"

namespace qor::gfx {

namespace {

// In path units: shorter lengths count as zero, which keeps edge lengths near zero out of the
// divisions.
constexpr float kShort = 0.001f;

// A polygon: at least three verbs, one move, lines and at least one close.
// Its points go to `out`.
bool closedPolylinePoints(const Path& path, std::vector<glm::vec2>& out) {
  const auto verbs = path.verbs();
  if (verbs.size() < 3) return false;
  int moves = 0, closes = 0;
  for (const PathVerb verb : verbs) {
    if (verb == PathVerb::Move) {
      ++moves;
    } else if (verb == PathVerb::Close) {
      ++closes;
    } else if (verb != PathVerb::Line) {
      return false;
    }
  }
  if (moves != 1 || closes == 0) return false;
  out.assign(path.points().begin(), path.points().end());
  return true;
}

glm::vec2 unitOrZero(glm::vec2 d) {
  const float len = glm::length(d);
  return len < kShort ? glm::vec2{0.0f, 0.0f} : d / len;
}

// Joins the trimmed end `a` of one edge to the trimmed start `b` of the next.
void joinCorner(Path& out, glm::vec2 a, glm::vec2 b, glm::vec2 u1, glm::vec2 u2) {
  const float chord = glm::length(b - a);
  if (chord < kShort) return;
  const float cosine = std::clamp(glm::dot(u1, u2), -1.0f, 1.0f);
  if (cosine > 0.9999f) {
    out.lineTo(b);
    return;
  }
  // The handle length of a cubic that follows a circular arc over this chord; the root is the
  // cosine of half the turn. For a right angle trimmed by r on both sides the chord is 1.414 r and
  // k = 0.667 * 1.414 r / 1.707, about 0.552 r.
  const float k = (2.0f / 3.0f) * chord / (1.0f + std::sqrt((1.0f + cosine) / 2.0f));
  out.cubicTo(a + k * u1, b - k * u2, b);
}

}  // namespace

Path roundCorners(const Path& path, float radius) {
  if (!(radius > kShort) || !std::isfinite(radius)) return path;
  std::vector<glm::vec2> p;
  if (!closedPolylinePoints(path, p)) return roundCurvedCorners(path, radius);
  while (p.size() > 1 && glm::length(p.back() - p.front()) < kShort) p.pop_back();
  const std::size_t n = p.size();
  if (n < 3) return path;

  // Edge i runs from p[i] to p[i + 1].
  std::vector<glm::vec2> dir(n);
  std::vector<float> len(n);
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 d = p[(i + 1) % n] - p[i];
    len[i] = glm::length(d);
    dir[i] = unitOrZero(d);
  }
  // Trims at vertex i on its incoming edge (i - 1) and its outgoing edge i.
  std::vector<float> trimIn(n, 0.0f);
  std::vector<float> trimOut(n, 0.0f);
  std::vector<bool> corner(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t prev = (i + n - 1) % n;
    bool isCorner = len[prev] < kShort || len[i] < kShort;
    if (!isCorner) {
      const glm::vec2 d1 = p[i] - p[prev];
      const glm::vec2 d2 = p[(i + 1) % n] - p[i];
      const float cosine = std::clamp(glm::dot(d1, d2) / (len[prev] * len[i]), -1.0f, 1.0f);
      // 0.75 is the cosine of about 41 degrees: a vertex that turns by less keeps trims of 0 and
      // is passed through as it is, while a right angle (cosine 0) is rounded.
      isCorner = cosine < 0.75f;
    }
    corner[i] = isCorner;
    if (isCorner) {
      trimIn[i] = std::min(radius, len[prev] / 2.0f);
      trimOut[i] = std::min(radius, len[i] / 2.0f);
    }
  }
  // Two corners that share an edge may use at most 98% of it, so that a straight bit is left
  // between their curves. Edge 10 with radius 8: both trims are 5, their sum 10 exceeds 9.8, and
  // each becomes 4.9. An edge's two trims belong to no other edge, so the order does not matter.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = (i + 1) % n;
    const float sum = trimOut[i] + trimIn[next];
    if (sum > kShort && sum > 0.98f * len[i]) {
      const float scale = 0.98f * len[i] / sum;
      trimOut[i] *= scale;
      trimIn[next] *= scale;
    }
  }

  Path out;
  out.setFillRule(path.fillRule());
  out.moveTo(p[0] + dir[0] * trimOut[0]);
  // Starts behind vertex 0 and comes to it last (step n), so that its curve ends where the contour
  // began.
  for (std::size_t step = 1; step <= n; ++step) {
    const std::size_t i = step % n;
    const std::size_t prev = (i + n - 1) % n;
    const glm::vec2 a = len[prev] < kShort ? p[i] : p[i] - dir[prev] * trimIn[i];
    out.lineTo(a);
    if (corner[i]) joinCorner(out, a, p[i] + dir[i] * trimOut[i], dir[prev], dir[i]);
  }
  out.close();
  return out;
}

namespace {

// The step from `a` towards `b` by the radius, or half-way when the segment
// is shorter than twice the radius; true when a straight part remains.
bool cornerStep(glm::vec2 a, glm::vec2 b, float radius, glm::vec2& step) {
  step = b - a;
  const float dist = glm::length(step);
  if (dist <= radius * 2.0f) {
    step *= 0.5f;
    return false;
  }
  step *= radius / dist;
  return true;
}

}  // namespace

// The pen waits at the trimmed end of a line, and the corner is drawn once the next verb is known.
// With radius 2, a line from (0, 0) to (10, 0) gives a move to (2, 0) and a line to (8, 0). A next
// line to (10, 3) is shorter than 4, so the curve around (10, 0) ends at its middle, (10, 1.5).
Path roundCornersLegacy(const Path& path, float radius) {
  if (!(radius > 0.0f) || !std::isfinite(radius)) return path;
  Path out;
  out.setFillRule(path.fillRule());
  const auto verbs = path.verbs();
  const auto points = path.points();
  const auto weights = path.conicWeights();
  std::size_t pi = 0;
  std::size_t wi = 0;
  glm::vec2 moveTo{0.0f, 0.0f};
  glm::vec2 lastCorner{0.0f, 0.0f};
  glm::vec2 firstStep{0.0f, 0.0f};
  bool prevIsValid = false;
  bool contourOpen = false;
  glm::vec2 current{0.0f, 0.0f};
  // A contour that begins with a curve starts at its untrimmed first point, which Close then
  // returns to as firstStep.
  auto startIfNeeded = [&](glm::vec2 at) {
    if (!prevIsValid) {
      out.moveTo(at);
      firstStep = at;
      prevIsValid = true;
    }
  };
  for (const PathVerb verb : verbs) {
    switch (verb) {
      case PathVerb::Move:
        moveTo = points[pi++];
        current = moveTo;
        prevIsValid = false;
        contourOpen = true;
        break;
      case PathVerb::Line: {
        const glm::vec2 end = points[pi++];
        glm::vec2 step;
        const bool drawSegment = cornerStep(current, end, radius, step);
        if (!prevIsValid) {
          out.moveTo(moveTo + step);
          firstStep = moveTo + step;
          prevIsValid = true;
        } else {
          out.quadTo(current, current + step);
        }
        // When no straight part remains, the pen is already at the middle of the segment, which is
        // also end - step.
        if (drawSegment) out.lineTo(end - step);
        lastCorner = end;
        current = end;
        break;
      }
      case PathVerb::Quad: {
        startIfNeeded(current);
        // Curves are not trimmed: the pen first goes on to the full corner, so a corner between a
        // line and a following curve stays sharp.
        if (out.points().empty() || out.points().back() != current) out.lineTo(current);
        out.quadTo(points[pi], points[pi + 1]);
        current = points[pi + 1];
        lastCorner = current;
        pi += 2;
        break;
      }
      case PathVerb::Conic: {
        startIfNeeded(current);
        if (out.points().back() != current) out.lineTo(current);
        out.conicTo(points[pi], points[pi + 1], weights[wi++]);
        current = points[pi + 1];
        lastCorner = current;
        pi += 2;
        break;
      }
      case PathVerb::Cubic: {
        startIfNeeded(current);
        if (out.points().back() != current) out.lineTo(current);
        out.cubicTo(points[pi], points[pi + 1], points[pi + 2]);
        current = points[pi + 2];
        lastCorner = current;
        pi += 3;
        break;
      }
      case PathVerb::Close:
        if (contourOpen && prevIsValid) {
          glm::vec2 step;
          // The closing edge has no Line verb of its own, so it is trimmed here like one, from the
          // last corner to the contour's start. The second curve rounds the start itself and ends
          // at firstStep.
          const bool drawSegment = cornerStep(lastCorner, moveTo, radius, step);
          out.quadTo(lastCorner, lastCorner + step);
          if (drawSegment) out.lineTo(moveTo - step);
          out.quadTo(moveTo, firstStep);
          out.close();
        } else if (contourOpen) {
          out.close();
        }
        prevIsValid = false;
        contourOpen = false;
        current = moveTo;
        break;
    }
  }
  return out;
}

}  // namespace qor::gfx
