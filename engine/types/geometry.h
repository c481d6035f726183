// Plane-geometry helpers in single precision. Points carry three floats; only
// x and y take part unless stated otherwise.
#pragma once

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/types/value_types.h"

namespace qor::types {

// Line parameters (t, u) such that a + t (b - a) and c + u (d - c) name the
// same point. Parallel lines and disjoint collinear segments give (-1, -1);
// overlapping or touching collinear segments give (0, 0).
glm::vec2 segmentIntersection(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d);

// The ray parameter (t = 1 at `through`) of the farthest point at which the
// ray from `origin` leaves the closed polygon through one of its edges; when
// it meets no edge, of the farthest crossing with an edge's extension; -1
// when there is neither. Vertices carry a fourth, unused float.
float rayPolygonHit(const glm::vec3& origin, const glm::vec3& through, const std::vector<glm::vec4>& polygon);

// Translation by (translationX * factor.x, translationY * factor.y) after
// rotation after scaling, as a column-major 4 by 4 matrix.
glm::mat4 cropTransform(const Crop& crop, const glm::vec2& factor);

// True when any component differs by at least the single-precision epsilon.
bool approxNotEqual(const glm::vec4& lhs, const glm::vec4& rhs);
bool approxNotEqual(const math::Vec4<float>& lhs, const math::Vec4<float>& rhs);
bool approxNotEqual(const OuterMargin2D& lhs, const OuterMargin2D& rhs);

}  // namespace qor::types
