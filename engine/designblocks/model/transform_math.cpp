/*
 * Builds a rotation from three angles and inverts transforms, working on nothing but the
 * arguments.
 */
#include "engine/designblocks/model/transform_math.h"

#include <cmath>

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace qor::types {

glm::mat4 rotationMatrixFromEulerAngles(float x, float y, float z) {
  const float ca = std::cos(x), sa = std::sin(x);
  const float cb = std::cos(y), sb = std::sin(y);
  const float cg = std::cos(z), sg = std::sin(z);
  // glm is column-major: m[column][row].
  glm::mat4 rx(1.0f), ry(1.0f), rz(1.0f);
  rx[1][1] = ca;
  rx[2][1] = -sa;
  rx[1][2] = sa;
  rx[2][2] = ca;
  ry[0][0] = cb;
  ry[2][0] = sb;
  ry[0][2] = -sb;
  ry[2][2] = cb;
  rz[0][0] = cg;
  rz[1][0] = -sg;
  rz[0][1] = sg;
  rz[1][1] = cg;
  // The rightmost factor acts first: a point is turned about z, then y, then x.
  return rx * ry * rz;
}

glm::mat4 invertTransform(const glm::mat4& m) {
  const glm::mat3 block(m);
  if (std::fabs(glm::determinant(block)) >= 1e-6f) {
    const glm::mat3 inverse = glm::inverse(block);
    const glm::vec3 t(m[3]);
    glm::mat4 result(inverse);
    // Undoes the move after the 3x3 part: with an identity block, a translation of 5 becomes -5.
    result[3] = glm::vec4(-(inverse * t), 1.0f);
    return result;
  }
  return glm::inverse(m);
}

}  // namespace qor::types
