#include "engine/editor/vector/cubic_closest_point.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor::editor {

namespace {

struct Cubic {
  glm::vec2 p0, p1, p2, p3;

  glm::vec2 at(float s) const {
    const glm::vec2 a = p0 + (p1 - p0) * s;
    const glm::vec2 b = p1 + (p2 - p1) * s;
    const glm::vec2 c = p2 + (p3 - p2) * s;
    const glm::vec2 d = a + (b - a) * s;
    const glm::vec2 e = b + (c - b) * s;
    return d + (e - d) * s;
  }
};

float squaredDistance(glm::vec2 a, glm::vec2 b) {
  const glm::vec2 d = a - b;
  return d.x * d.x + d.y * d.y;
}

}  // namespace

CubicClosestPoint findClosestPointOnCubic(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, glm::vec2 p3, glm::vec2 target,
                                          std::int32_t sampleCount) {
  const Cubic curve{p0, p1, p2, p3};
  const std::int32_t n = std::max(sampleCount, 1);
  const float step = 1.0f / static_cast<float>(n);
  std::int32_t bestIndex = 0;
  float bestS = 0.5f;
  glm::vec2 bestPoint{0.0f, 0.0f};
  float bestF = std::numeric_limits<float>::max();
  for (std::int32_t i = 0; i <= n; ++i) {
    const float s = static_cast<float>(i) / static_cast<float>(n);
    const glm::vec2 point = curve.at(s);
    const float f = squaredDistance(point, target);
    if (f < bestF) {
      bestIndex = i;
      bestS = s;
      bestPoint = point;
      bestF = f;
    }
  }
  float lo = std::max(static_cast<float>(bestIndex - 1) * step, 0.0f);
  float hi = std::min(static_cast<float>(bestIndex + 1) * step, 1.0f);
  const auto f = [&](float s) { return squaredDistance(curve.at(s), target); };
  for (int i = 0; i < 10; ++i) {
    const float m1 = (2.0f * lo + hi) / 3.0f;
    const float m2 = (lo + 2.0f * hi) / 3.0f;
    if (f(m2) > f(m1)) {
      hi = m2;
    } else {
      lo = m1;
    }
  }
  const float m = (lo + hi) / 2.0f;
  if (const float fm = f(m); fm < bestF) return {curve.at(m), m, std::sqrt(fm)};
  return {bestPoint, bestS, std::sqrt(bestF)};
}

}  // namespace qor::editor
