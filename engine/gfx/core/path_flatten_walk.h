// The walk of flattenContours (path_flatten.h), included there.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/vec2.hpp>

#include "engine/gfx/core/path.h"
#include "engine/gfx/core/path_iter.h"

namespace qor::gfx {

namespace flatten_walk {

inline constexpr int kMaxSegments = 4096;

inline int segmentsFor(double secondDerivative, float tolerance) {
  if (!std::isfinite(secondDerivative)) return 1;
  const double n = std::ceil(std::sqrt(secondDerivative / (8.0 * tolerance)));
  return static_cast<int>(std::clamp(n, 1.0, double(kMaxSegments)));
}

inline double len(glm::dvec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// segmentsFor(2 len(v), tolerance) of a quadratic whose second difference
// v has the squared length `squared`, without its roots where that lies
// clearly (by far more than their rounding) within the range of one
// segment or of two: most of a page of glyphs' curves, which took two
// roots and a division each.
inline int quadSegmentsFor(double squared, float tolerance) {
  // One segment up to 2 len(v) = 8 tolerance, two up to four times that.
  const double t = 8.0 * double(tolerance);
  const double one = 0.25 * t * t;
  if (squared < one * (1.0 - 1e-9)) return 1;
  if (squared > one * (1.0 + 1e-9) && squared < 16.0 * one * (1.0 - 1e-9)) return 2;
  return segmentsFor(2.0 * std::sqrt(squared), tolerance);
}
inline glm::dvec2 d(glm::vec2 p) { return {p.x, p.y}; }

}  // namespace flatten_walk

template <typename Sink>
void flattenContours(const Path& path, float tolerance, Sink& sink) {
  using namespace flatten_walk;
  if (!(tolerance > 0.0f)) tolerance = 0.1f;
  std::size_t count = 0;
  glm::vec2 first{0.0f, 0.0f};
  glm::vec2 last{0.0f, 0.0f};
  bool closed = false;
  const auto finish = [&] {
    if (count > 0) sink.end(closed);
    count = 0;
    closed = false;
  };
  const auto add = [&](glm::vec2 p) {
    if (count == 0) {
      sink.begin();
      first = p;
    }
    last = p;
    ++count;
    sink.add(p);
  };
  PathIter it(path);
  PathSegment s;
  while (it.next(s)) {
    const auto& p = s.pts;
    switch (s.verb) {
      case PathVerb::Move:
        finish();
        add(p[0]);
        break;
      case PathVerb::Line: add(p[1]); break;
      case PathVerb::Quad: {
        const glm::dvec2 second = d(p[0]) - 2.0 * d(p[1]) + d(p[2]);
        const int n = quadSegmentsFor(second.x * second.x + second.y * second.y, tolerance);
        for (int i = 1; i <= n; ++i) {
          const double t = double(i) / n, u = 1.0 - t;
          const glm::dvec2 q = u * u * d(p[0]) + 2.0 * u * t * d(p[1]) + t * t * d(p[2]);
          add(i == n ? p[2] : glm::vec2(q));
        }
        break;
      }
      case PathVerb::Conic: {
        // A conic bends at most like the quadratic of its control polygon
        // scaled by its weight (weights below 1 bend less).
        const double w = std::max(1.0, double(s.weight));
        const int n = segmentsFor(2.0 * w * w * len(d(p[0]) - 2.0 * d(p[1]) + d(p[2])), tolerance);
        for (int i = 1; i <= n; ++i) {
          const double t = double(i) / n, u = 1.0 - t;
          const glm::dvec2 num = u * u * d(p[0]) + 2.0 * s.weight * u * t * d(p[1]) + t * t * d(p[2]);
          const double den = u * u + 2.0 * s.weight * u * t + t * t;
          add(i == n ? p[2] : glm::vec2(num / den));
        }
        break;
      }
      case PathVerb::Cubic: {
        const double dd =
            6.0 * std::max(len(d(p[0]) - 2.0 * d(p[1]) + d(p[2])), len(d(p[1]) - 2.0 * d(p[2]) + d(p[3])));
        const int n = segmentsFor(dd, tolerance);
        for (int i = 1; i <= n; ++i) {
          const double t = double(i) / n, u = 1.0 - t;
          const glm::dvec2 q =
              u * u * u * d(p[0]) + 3.0 * u * u * t * d(p[1]) + 3.0 * u * t * t * d(p[2]) + t * t * t * d(p[3]);
          add(i == n ? p[3] : glm::vec2(q));
        }
        break;
      }
      case PathVerb::Close:
        closed = true;
        if (count > 1 && last == first) {
          sink.dropLast();
          --count;
        }
        finish();
        break;
    }
  }
  finish();
}

}  // namespace qor::gfx
