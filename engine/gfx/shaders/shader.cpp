#include "engine/gfx/shaders/shader.h"

namespace qor::gfx {

Shader::Shader(const Matrix& localMatrix) : localMatrix_(localMatrix) {
  if (!localMatrix.isIdentity()) {
    inverseLocal_ = localMatrix.invert();
    // A matrix that cannot be inverted squashes the pattern to nothing:
    // map every point far away where no pattern is.
    if (!inverseLocal_) inverseLocal_ = Matrix::makeAll(0, 0, 1e30f, 0, 0, 1e30f);
  }
}

}  // namespace qor::gfx
