/*
 * Turns Adjustments into shader-ready numbers. Exposure, saturation, contrast and brightness are
 * folded into one 4x5 row-major colour matrix, which the uniform functions then split into a 4x4
 * part and an offset column; gamma is delivered separately.
 */
#include "engine/designblocks/blocks/effects/effect_maths.h"

#include <cmath>

namespace qor::designblocks::effectmath {

namespace {

types::ColorMatrix identity() {
  types::ColorMatrix m{};
  for (int i = 0; i < 4; ++i) m[i * 5 + i] = 1.0f;
  return m;
}

}  // namespace

bool adjustmentsAreNoOp(const Adjustments& a) {
  for (float value : {a.brightness, a.saturation, a.exposure, a.contrast, a.gamma, a.shadows, a.highlights,
                      a.whites, a.blacks, a.clarity, a.temperature, a.sharpness}) {
    // Written as a negated equality, so NaN counts as an adjustment, while -0.0 still counts as
    // zero.
    if (!(value == 0.0f)) return false;
  }
  return true;
}

types::ColorMatrix adjustmentsColorMatrix(const Adjustments& a) {
  types::ColorMatrix m = identity();

  // Exposure works in powers of two: 1 doubles the colour channels, -1 halves them, 0 gives 1.
  const float e = static_cast<float>(std::pow(2.0, static_cast<double>(a.exposure)));
  types::ColorMatrix exposure = identity();
  for (int i = 0; i < 3; ++i) exposure[i * 5 + i] = e;
  m = types::concatColorMatrices(m, exposure);

  const float s = a.saturation + 1.0f;
  // The three weights add up to 1, so each row does too and greys keep their value. Saturation -1
  // gives s = 0 and l = 1, making all three rows equal: a grey image.
  const float l = 1.0f - s;
  const float r = static_cast<float>(0.213 * l);
  const float g = static_cast<float>(0.715 * l);
  const float b = static_cast<float>(0.072 * l);
  const types::ColorMatrix saturation{s + r, g,     b,     0.0f, 0.0f,  //
                                      r,     s + g, b,     0.0f, 0.0f,  //
                                      r,     g,     s + b, 0.0f, 0.0f,  //
                                      0.0f,  0.0f,  0.0f,  1.0f, 0.0f};
  m = types::concatColorMatrices(m, saturation);

  // The offset t keeps 0.5 fixed: contrast 0.5 gives v = 2 and t = -0.5, and 0.5 * 2 - 0.5 = 0.5.
  // Positive values climb twice as steeply as negative ones fall.
  const float v = a.contrast > 0.0f ? 1.0f + 2.0f * a.contrast : 1.0f + a.contrast;
  const float t = (1.0f - v) * 0.5f;
  types::ColorMatrix contrast = identity();
  for (int i = 0; i < 3; ++i) {
    contrast[i * 5 + i] = v;
    contrast[i * 5 + 4] = t;
  }
  m = types::concatColorMatrices(m, contrast);

  types::ColorMatrix brightness = identity();
  for (int i = 0; i < 3; ++i) brightness[i * 5 + 4] = a.brightness;
  return types::concatColorMatrices(m, brightness);
}

std::array<float, 16> colorMatrixUniform(const types::ColorMatrix& matrix) {
  std::array<float, 16> out{};
  for (int row = 0; row < 4; ++row) {
    // Skips the fifth column, which colorOffsetUniform returns.
    for (int col = 0; col < 4; ++col) out[row * 4 + col] = matrix[row * 5 + col];
  }
  return out;
}

std::array<float, 4> colorOffsetUniform(const types::ColorMatrix& matrix) {
  return {matrix[4], matrix[9], matrix[14], matrix[19]};
}

float gammaUniform(const Adjustments& adjustments) {
  return static_cast<float>(std::pow(2.0, static_cast<double>(adjustments.gamma)));
}

}  // namespace qor::designblocks::effectmath
