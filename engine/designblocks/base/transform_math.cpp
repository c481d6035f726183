#include "engine/designblocks/base/transform_math.h"

#include <cmath>

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace qor::types {

namespace {

// A rotation turning axis i towards axis j by the angle: about x it turns y
// towards z (1, 2), about y z towards x (2, 0), about z x towards y (0, 1).
// glm is column-major: m[column][row].
glm::mat4 planeRotation(int i, int j, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  glm::mat4 m(1.0f);
  m[i][i] = c;
  m[j][i] = -s;
  m[i][j] = s;
  m[j][j] = c;
  return m;
}

}  // namespace

glm::mat4 scaleAroundPivot(const glm::vec3& scale, const glm::vec3& pivot) {
  glm::mat4 m(1.0f);
  for (int i = 0; i < 3; ++i) {
    m[i][i] = scale[i];
    m[3][i] = pivot[i] * (1.0f - scale[i]);
  }
  return m;
}

glm::mat4 rotateAroundPivot(const glm::vec3& pivot, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  glm::mat4 m = planeRotation(0, 1, angle);
  m[3][0] = pivot.x * (1.0f - c) + s * pivot.y;
  m[3][1] = pivot.y * (1.0f - c) - s * pivot.x;
  return m;
}

glm::mat4 composeTransform(const glm::vec3& translation, const glm::vec3& rotation, const glm::vec3& scale) {
  glm::mat4 m =
      planeRotation(0, 1, rotation.z) * planeRotation(2, 0, rotation.y) * planeRotation(1, 2, rotation.x);
  for (int column = 0; column < 3; ++column) m[column] *= scale[column];
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

glm::mat4 rotationMatrixFromEulerAngles(const glm::vec3& angles) {
  return planeRotation(1, 2, angles.x) * planeRotation(2, 0, angles.y) * planeRotation(0, 1, angles.z);
}

glm::mat4 invertTransform(const glm::mat4& m) {
  const glm::mat3 block(m);
  // A determinant that is not a number takes the affine path too.
  if (!(std::fabs(glm::determinant(block)) < 1e-6f)) {
    const glm::mat3 inverse = glm::inverse(block);
    const glm::vec3 t(m[3]);
    glm::mat4 result(inverse);
    result[3] = glm::vec4(-(inverse * t), 1.0f);
    return result;
  }
  return glm::inverse(m);
}

glm::vec3 multiplyMatrixVector(const glm::mat4& m, const glm::vec3& v) { return glm::vec3(m * glm::vec4(v, 0.0f)); }

}  // namespace qor::types
