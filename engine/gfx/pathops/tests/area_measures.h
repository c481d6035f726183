// What the path operation tests measure of an area, its size and the length
// of its outline, and the seeded random shapes they build.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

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

// `count` shapes of a seed over a page of `extent`, their sides from
// `minSide` to `maxSide`, some turned the other way round: by the seed's
// numbers a rectangle, an ellipse, a star of as many tips as `tips` draws
// from the generator, or the area with a hole by the even-odd rule that
// `holed` adds to the path in the box at (x, y) of w x h.
template <typename Tips, typename Holed>
std::vector<Path> seededShapes(std::uint32_t seed, int count, float extent, float minSide, float maxSide, Tips tips,
                               Holed holed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> at(0.0f, extent), side(minSide, maxSide);
  std::vector<Path> shapes;
  for (int i = 0; i < count; ++i) {
    const float x = at(random), y = at(random), w = side(random), h = side(random);
    Path p;
    const PathDirection direction = directionOf(random);
    switch (random() % 4) {
      case 0: p.addRect({x, y, x + w, y + h}, direction); break;
      case 1: p.addOval({x, y, x + w, y + h}, direction); break;
      case 2: addStar(p, x, y, w, tips(random)); break;
      default:
        holed(p, x, y, w, h, direction);
        p.setFillRule(FillRule::EvenOdd);
        break;
    }
    shapes.push_back(std::move(p));
  }
  return shapes;
}

}  // namespace qor::gfx::testing
