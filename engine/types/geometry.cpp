/*
 * Solves line crossings in the x-y plane, builds a crop's matrix and compares groups of four
 * floats. The polygon test runs the segment solver once per edge and relies on its parallel and
 * collinear answers never having a positive t. The comparisons share one loop over glm::vec4.
 */
#include "engine/types/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor::types {

namespace {

float cross(const glm::vec2& a, const glm::vec2& b) { return a.x * b.y - a.y * b.x; }

// Collinear segments that do not touch lie, along both axes, entirely on one
// side of each other.
bool collinearDisjoint(float a, float b, float c, float d) {
  const bool aAfterC = a > c;
  const bool bAfterC = b > c;
  const bool aAfterD = a > d;
  const bool bAfterD = b > d;
  // All four must agree. On a vertical line every x is equal and all are false, so y decides.
  return aAfterC == bAfterC && aAfterD == bAfterD && aAfterD == bAfterC;
}

}  // namespace

glm::vec2 segmentIntersection(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d) {
  const glm::vec2 d1 = glm::vec2(b) - glm::vec2(a);
  const glm::vec2 d2 = glm::vec2(d) - glm::vec2(c);
  const glm::vec2 w = glm::vec2(c) - glm::vec2(a);
  // Crossing a + t d1 = c + u d2 with d2 removes u, with d1 removes t. For a (0,0), b (2,0), c
  // (1,-1), d (1,1), den is 4 and both numerators 2: (0.5, 0.5).
  const float den = cross(d1, d2);
  const float n = cross(w, d1);
  if (den != 0.0f) return {cross(w, d2) / den, n / den};
  if (n != 0.0f) return {-1.0f, -1.0f};
  // Comes before the disjoint test, whose strict comparisons would take 0..1 and 1..2, touching at
  // 1, for disjoint.
  if (a == c || a == d || b == c || b == d) return {0.0f, 0.0f};
  if (collinearDisjoint(a.x, b.x, c.x, d.x) && collinearDisjoint(a.y, b.y, c.y, d.y)) return {-1.0f, -1.0f};
  return {0.0f, 0.0f};
}

float rayPolygonHit(const glm::vec3& origin, const glm::vec3& through, const std::vector<glm::vec4>& polygon) {
  const std::size_t count = polygon.size();
  if (count == 0) return -1.0f;
  float inside = -1.0f;
  float outside = -1.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const glm::vec3 from(polygon[i]);
    const glm::vec3 to(polygon[(i + 1) % count]);
    const glm::vec2 tu = segmentIntersection(origin, through, from, to);
    // Drops crossings at or behind the origin, the solver's fixed answers, and NaN.
    if (!(tu.x > 0.0f)) continue;
    if (tu.y >= 0.0f && tu.y <= 1.0f) {
      inside = std::max(inside, tu.x);
    } else {
      outside = std::max(outside, tu.x);
    }
  }
  // A hit on an edge wins even over a farther crossing with an extension.
  return inside > 0.0f ? inside : outside;
}

glm::mat4 cropTransform(const Crop& crop, const glm::vec2& factor) {
  const float c = std::cos(crop.rotation);
  const float s = std::sin(crop.rotation);
  glm::mat4 m(1.0f);
  m[0] = glm::vec4(crop.scaleX * c, crop.scaleX * s, 0.0f, 0.0f);
  m[1] = glm::vec4(-crop.scaleY * s, crop.scaleY * c, 0.0f, 0.0f);
  m[2] = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
  m[3] = glm::vec4(crop.translationX * factor.x, crop.translationY * factor.y, 0.0f, 1.0f);
  return m;
}

bool approxNotEqual(const glm::vec4& lhs, const glm::vec4& rhs) {
  constexpr float epsilon = std::numeric_limits<float>::epsilon();
  for (int i = 0; i < 4; ++i) {
    // Negated so that a NaN component counts as a difference.
    if (!(std::fabs(lhs[i] - rhs[i]) < epsilon)) return true;
  }
  return false;
}

bool approxNotEqual(const math::Vec4<float>& lhs, const math::Vec4<float>& rhs) {
  return approxNotEqual(glm::vec4(lhs.x, lhs.y, lhs.z, lhs.w), glm::vec4(rhs.x, rhs.y, rhs.z, rhs.w));
}

bool approxNotEqual(const OuterMargin2D& lhs, const OuterMargin2D& rhs) {
  return approxNotEqual(glm::vec4(lhs.left, lhs.top, lhs.right, lhs.bottom),
                        glm::vec4(rhs.left, rhs.top, rhs.right, rhs.bottom));
}

}  // namespace qor::types
