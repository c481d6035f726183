// The CPU side of the adjustments effect: exposure, saturation, contrast and
// brightness folded into one colour matrix, and the uniform values the
// adjustments and cross-cut shaders receive.
#pragma once

#include <array>

#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/types/color.h"

namespace qor::designblocks::effectmath {

// True exactly when all twelve values are 0 (NaN counts as not 0).
bool adjustmentsAreNoOp(const Adjustments& adjustments);

// The matrix that applies exposure, then saturation, then contrast, then
// brightness.
types::ColorMatrix adjustmentsColorMatrix(const Adjustments& adjustments);

// The values of the shader's "colorMatrix" uniform: the 4x4 part of the
// matrix row after row; and of "colorOffset": its offset column.
std::array<float, 16> colorMatrixUniform(const types::ColorMatrix& matrix);
std::array<float, 4> colorOffsetUniform(const types::ColorMatrix& matrix);

// The value of the "gamma" uniform: 2^gamma.
float gammaUniform(const Adjustments& adjustments);

}  // namespace qor::designblocks::effectmath
