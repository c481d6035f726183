// A 3x3 matrix for 2D transforms of column vectors (x, y, 1):
//   | scaleX skewX  transX |
//   | skewY  scaleY transY |
//   | persp0 persp1 persp2 |
// Points with perspective are divided by the third coordinate.
#pragma once

#include <array>
#include <optional>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include "engine/gfx/core/path.h"

namespace qor::gfx {

class Matrix {
 public:
  enum Index { kScaleX, kSkewX, kTransX, kSkewY, kScaleY, kTransY, kPersp0, kPersp1, kPersp2 };

  Matrix() = default;  // identity

  static Matrix translate(float dx, float dy);
  static Matrix scale(float sx, float sy);
  // Rotation by `degrees`, clockwise on screen (y grows downwards).
  static Matrix rotate(float degrees);
  static Matrix makeAll(float scaleX, float skewX, float transX, float skewY, float scaleY, float transY,
                        float persp0 = 0.0f, float persp1 = 0.0f, float persp2 = 1.0f);
  // From the column-major affine matrices the scene model uses.
  static Matrix fromGlm(const glm::mat3& m);
  glm::mat3 toGlm() const;

  float operator[](int i) const { return m_[i]; }
  float& operator[](int i) { return m_[i]; }

  bool isIdentity() const;
  bool hasPerspective() const;
  // Only scale and translation (no skew, rotation or perspective).
  bool isScaleTranslate() const;
  bool isFinite() const;

  // this * other: `other` applies first.
  Matrix operator*(const Matrix& other) const;
  // this = this * other (other first), this = other * this (other last).
  Matrix& preConcat(const Matrix& other) { return *this = *this * other; }
  Matrix& postConcat(const Matrix& other) { return *this = other * *this; }

  // The inverse, or nothing for a singular or non-finite matrix.
  std::optional<Matrix> invert() const;

  glm::vec2 mapPoint(glm::vec2 p) const;
  // A vector: the linear part only (no translation, no perspective).
  glm::vec2 mapVector(glm::vec2 v) const;
  // The bounds of the four mapped corners.
  Rect mapRect(const Rect& r) const;
  // A path with every point mapped; without perspective curves stay exact,
  // with perspective the path is flattened first.
  Path mapPath(const Path& path) const;

  // Length scale factors: the smallest and largest stretch of a unit vector
  // by the linear part (singular values). Both 0 with perspective.
  float minScale() const;
  float maxScale() const;

  bool operator==(const Matrix&) const = default;

 private:
  std::array<float, 9> m_{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

}  // namespace qor::gfx
