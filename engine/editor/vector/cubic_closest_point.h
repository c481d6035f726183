// The point of a cubic Bézier segment nearest to a given point.
#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

namespace qor::editor {

struct CubicClosestPoint {
  glm::vec2 point{0.0f, 0.0f};
  float t = 0.0f;
  float distance = 0.0f;
};

// Samples the curve at sampleCount + 1 evenly spaced parameters (the first
// of equally near samples wins), then refines between the neighbours of the
// nearest sample by ten steps of ternary search.
CubicClosestPoint findClosestPointOnCubic(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, glm::vec2 p3, glm::vec2 target,
                                          std::int32_t sampleCount);

}  // namespace qor::editor
