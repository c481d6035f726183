// Matrix helpers of the block transforms: column-major 4x4 float matrices,
// points mapped as M * (x, y, z, 1).
#pragma once

#include <glm/mat4x4.hpp>

namespace qor::types {

// Rx(x) * Ry(y) * Rz(z) for the three angles in radians, without
// translation.
glm::mat4 rotationMatrixFromEulerAngles(float x, float y, float z);

// The inverse of a transform: the affine inverse when the upper-left 3x3
// block is invertible (|det| >= 1e-6), otherwise the general 4x4 inverse. A
// singular matrix yields non-finite entries.
glm::mat4 invertTransform(const glm::mat4& m);

}  // namespace qor::types
