// A conic (rational quadratic) curve as a chain of 2^k quadratic curves
// that stays within a tolerance of it.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

namespace qor::gfx {

// The quadratic pieces of the conic p0, p1, p2 with weight `w`: the start
// point, then per piece its control and end point (1 + 2 * 2^k points). k is
// the smallest number of halvings (at most 5) that brings the estimated
// distance from the conic below `tolerance`. A weight that is not finite or
// not positive gives one piece through the control point.
std::vector<glm::vec2> conicToQuads(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, float w, float tolerance);

}  // namespace qor::gfx
