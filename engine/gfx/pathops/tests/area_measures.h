// What the path operation tests measure of an area: its size, the length
// of its outline, and the pieces of the seeded random shapes they build.
#pragma once

#include <cmath>
#include <cstddef>
#include <random>

#include "engine/gfx/core/path_flatten.h"

namespace qor::gfx::testing {

inline double area(const Path& p) {
  double sum = 0.0;
  for (const auto& poly : flattenPath(p, 0.01f)) sum += signedArea(poly);
  return std::abs(sum);
}

inline double perimeterOf(const Path& p) {
  double sum = 0.0;
  for (const auto& poly : flattenPath(p, 0.05f)) {
    for (std::size_t i = 0; i < poly.points.size(); ++i) {
      sum += glm::length(poly.points[(i + 1) % poly.points.size()] - poly.points[i]);
    }
  }
  return sum;
}

// Clockwise or the other way round, as the seed's next number says.
inline PathDirection directionOf(std::mt19937& random) {
  return random() % 2 ? PathDirection::Clockwise : PathDirection::CounterClockwise;
}

// A closed star of `points` sharp tips about (x, y), its tips w / 2 out
// and the points between them 0.15 w.
inline void addStar(Path& p, float x, float y, float w, int points) {
  for (int k = 0; k < points * 2; ++k) {
    const float r = (k % 2 ? 0.15f : 0.5f) * w;
    const float a = float(k) * 3.14159265f / float(points);
    const glm::vec2 q{x + r * std::cos(a), y + r * std::sin(a)};
    if (k == 0) p.moveTo(q); else p.lineTo(q);
  }
  p.close();
}

}  // namespace qor::gfx::testing
