// Easing curves of animations: the sixteen curves an animation's
// AnimationEasing selects, and the cubic Bezier solver behind the first
// three. Progress values are not clamped: the polynomial, back and spring
// curves extrapolate outside [0, 1], the Bezier curves saturate.
#pragma once

#include "engine/model/animation/animation_kinds.h"

namespace qor::animation {

// The curve's value at t. A value outside the sixteen curves counts as
// Linear.
float evaluateEasing(AnimationEasing easing, float t);

// The y of the cubic Bezier from (0, 0) to (1, 1) with control points
// (x1, y1) and (x2, y2) at the point whose x is `x`; 0 for x <= 0 and 1 for
// x >= 1 (NaN gives 0).
float cubicBezierEasing(float x1, float y1, float x2, float y2, float x);

}  // namespace qor::animation
