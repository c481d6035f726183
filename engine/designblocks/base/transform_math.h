// Matrix helpers of the block transforms: column-major 4x4 float matrices
// (element (row r, column c) at index 4c + r), points mapped as
// M * (x, y, z, 1), angles in radians, rotations right-handed about the
// axes acting on column vectors.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace qor::types {

// T(pivot) * S(scale) * T(-pivot).
glm::mat4 scaleAroundPivot(const glm::vec3& scale, const glm::vec3& pivot);

// T(pivot) * Rz(angle) * T(-pivot): only the z axis turns, pivot.z has no
// effect.
glm::mat4 rotateAroundPivot(const glm::vec3& pivot, float angle);

// T(translation) * Rz(z) * Ry(y) * Rx(x) * S(scale) for the rotation's
// angles (x, y, z): a point is scaled, turned about x, y, then z, and moved.
glm::mat4 composeTransform(const glm::vec3& translation, const glm::vec3& rotation, const glm::vec3& scale);

// Rx(x) * Ry(y) * Rz(z) for the three angles, without translation: the
// opposite order of composeTransform.
glm::mat4 rotationMatrixFromEulerAngles(const glm::vec3& angles);

// The inverse of a transform: the affine inverse when the upper-left 3x3
// block is invertible (|det| >= 1e-6; its row 3 is then taken to be
// (0, 0, 0, 1)), otherwise the general 4x4 inverse. A singular matrix
// yields non-finite entries.
glm::mat4 invertTransform(const glm::mat4& m);

// The image of `v` as a direction: M * (v, 0) without its fourth component.
glm::vec3 multiplyMatrixVector(const glm::mat4& m, const glm::vec3& v);

}  // namespace qor::types
