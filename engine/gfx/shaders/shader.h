// Shaders give the colour of every point a draw covers. They are immutable
// and shared; each has a local matrix that maps its own space into the
// space of the draw that uses it.
#pragma once

#include <memory>
#include <optional>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/matrix.h"

namespace qor::gfx {

class Shader {
 public:
  virtual ~Shader() = default;

  // The premultiplied colour at `p`, given in the user space of the draw
  // (the local matrix is applied here).
  Color4f colorAt(glm::vec2 p) const { return evaluate(inverseLocal_ ? inverseLocal_->mapPoint(p) : p); }

  // The colour (unpremultiplied) when the shader is one colour everywhere.
  virtual std::optional<Color4f> asSolidColor() const { return std::nullopt; }
  // True when every colour it yields is opaque.
  virtual bool isOpaque() const { return false; }

  const Matrix& localMatrix() const { return localMatrix_; }

 protected:
  explicit Shader(const Matrix& localMatrix);
  // The premultiplied colour at `p` in the shader's own space.
  virtual Color4f evaluate(glm::vec2 p) const = 0;

 private:
  Matrix localMatrix_;
  // Empty for the identity; a singular local matrix yields transparent.
  std::optional<Matrix> inverseLocal_;
};

}  // namespace qor::gfx
