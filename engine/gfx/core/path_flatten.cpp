#include "engine/gfx/core/path_flatten.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/core/path_iter.h"

namespace qor::gfx {

namespace {

constexpr int kMaxSegments = 4096;

int segmentsFor(double secondDerivative, float tolerance) {
  if (!std::isfinite(secondDerivative)) return 1;
  const double n = std::ceil(std::sqrt(secondDerivative / (8.0 * tolerance)));
  return static_cast<int>(std::clamp(n, 1.0, double(kMaxSegments)));
}

double len(glm::dvec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
glm::dvec2 d(glm::vec2 p) { return {p.x, p.y}; }

bool finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

std::vector<Polyline> flattenPath(const Path& path, float tolerance) {
  if (!(tolerance > 0.0f)) tolerance = 0.1f;
  std::vector<Polyline> out;
  Polyline current;
  bool bad = false;
  auto finish = [&] {
    if (!current.points.empty() && !bad) out.push_back(std::move(current));
    current = Polyline();
    bad = false;
  };
  auto add = [&](glm::vec2 p) {
    if (!finite(p)) bad = true;
    current.points.push_back(p);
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
        const int n = segmentsFor(2.0 * len(d(p[0]) - 2.0 * d(p[1]) + d(p[2])), tolerance);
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
        const double dd = 6.0 * std::max(len(d(p[0]) - 2.0 * d(p[1]) + d(p[2])), len(d(p[1]) - 2.0 * d(p[2]) + d(p[3])));
        const int n = segmentsFor(dd, tolerance);
        for (int i = 1; i <= n; ++i) {
          const double t = double(i) / n, u = 1.0 - t;
          const glm::dvec2 q = u * u * u * d(p[0]) + 3.0 * u * u * t * d(p[1]) + 3.0 * u * t * t * d(p[2]) + t * t * t * d(p[3]);
          add(i == n ? p[3] : glm::vec2(q));
        }
        break;
      }
      case PathVerb::Close:
        current.closed = true;
        if (current.points.size() > 1 && current.points.back() == current.points.front()) current.points.pop_back();
        finish();
        break;
    }
  }
  finish();
  return out;
}

double signedArea(const Polyline& poly) {
  const auto& p = poly.points;
  double sum = 0.0;
  for (std::size_t i = 0, n = p.size(); i < n; ++i) {
    const glm::vec2 a = p[i], b = p[(i + 1) % n];
    sum += double(a.x) * b.y - double(b.x) * a.y;
  }
  return sum / 2.0;
}

}  // namespace qor::gfx
