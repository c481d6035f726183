/*
 * Maps animation progress to eased progress for sixteen curves. Three of them are cubic Béziers,
 * which need a numeric inversion: the curve gives x and y in terms of a parameter, so the solver
 * first finds the parameter for x and then evaluates y there. The others are closed formulas.
 */
#include "engine/designblocks/blocks/animations/easing.h"

#include <cmath>

namespace qor::animation {

namespace {

// X(s) = ((a s + b) s + c) s, in double precision.
struct Cubic {
  double a, b, c;
  // Expands a Bézier coordinate with end points 0 and 1 into polynomial form. For control values
  // 0.42 and 1 this gives a = -0.74, b = 0.48, c = 1.26, which add up to 1, the value at s = 1.
  Cubic(double p1, double p2) : a(1.0 - 3.0 * p2 + 3.0 * p1), b(3.0 * p2 - 6.0 * p1), c(3.0 * p1) {}
  double at(double s) const { return ((a * s + b) * s + c) * s; }
  double slope(double s) const { return 3.0 * a * s * s + 2.0 * b * s + c; }
};

float pow4(float v) { return v * v * v * v; }
float pow5(float v) { return v * v * v * v * v; }

}  // namespace

float cubicBezierEasing(float x1, float y1, float x2, float y2, float x) {
  // The negated test sends NaN to 0 as well. Handling both ends here makes them exact and keeps x
  // inside the sampled range.
  if (!(x > 0.0f)) return 0.0f;
  if (x >= 1.0f) return 1.0f;
  const Cubic cx(x1, x2), cy(y1, y2);
  // Samples of X at k / 10 (the single-precision tenths), S[10] = X(1).
  float samples[11];
  for (int k = 0; k < 10; ++k) samples[k] = static_cast<float>(cx.at(static_cast<double>(static_cast<float>(k) / 10.0f)));
  samples[10] = static_cast<float>(cx.a + cx.b + cx.c);
  // Finds the first sample above x; k stays 10 when x lies in the last tenth.
  int k = 10;
  for (int i = 1; i <= 9; ++i) {
    if (x < samples[i]) {
      k = i;
      break;
    }
  }
  float start = 0.0f;
  for (int i = 0; i < k - 1; ++i) start += 0.1f;
  const float span = samples[k] - samples[k - 1];
  // Interpolates within the tenth to get a first guess. For control values 0.42 and 0.58 with x =
  // 0.45, the samples 0.41248 and 0.5 enclose x, so start is 0.4 and g about 0.443. A zero span
  // would divide by zero.
  float g = span != 0.0f ? start + (x - samples[k - 1]) / span * 0.1f : start;
  float m = static_cast<float>(cx.slope(g));
  // Newton steps divide by the slope, so they are used only where it is steep enough; the first
  // step reuses the slope already computed.
  if (m >= 0.001f) {
    for (int step = 0; step < 4; ++step) {
      if (step > 0) {
        m = static_cast<float>(cx.slope(g));
        if (m == 0.0f) break;
      }
      g = g - (static_cast<float>(cx.at(g)) - x) / m;
    }
  } else if (m != 0.0f) {
    // On a nearly flat stretch, bisection replaces Newton. It relies on X rising across the
    // interval, and ten halvings narrow the 0.1 range to about 0.0001.
    float lo = start, hi = start + 0.1f, mid = g;
    for (int step = 0; step < 10; ++step) {
      mid = static_cast<float>(static_cast<double>(lo) + (static_cast<double>(hi) - lo) * 0.5);
      const float d = static_cast<float>(cx.at(mid)) - x;
      if (std::fabs(d) <= 1e-7f) break;
      if (d > 0.0f) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    g = mid;
  }
  return static_cast<float>(cy.at(g));
}

float evaluateEasing(AnimationEasing easing, float t) {
  switch (easing) {
    case AnimationEasing::Linear:
      return t;
    case AnimationEasing::EaseIn:
      return cubicBezierEasing(0.42f, 0.0f, 1.0f, 1.0f, t);
    case AnimationEasing::EaseOut:
      return cubicBezierEasing(0.0f, 0.0f, 0.58f, 1.0f, t);
    case AnimationEasing::EaseInOut:
      return cubicBezierEasing(0.42f, 0.0f, 0.58f, 1.0f, t);
    case AnimationEasing::EaseInQuart:
      return pow4(t);
    case AnimationEasing::EaseOutQuart: {
      const double u = 1.0f - t;
      return static_cast<float>(1.0 - u * u * u * u);
    }
    case AnimationEasing::EaseInOutQuart:
      // The halves mirror each other: 0.25 gives 0.03125 and 0.75 gives 0.96875.
      return t < 0.5f ? 8.0f * pow4(t) : 1.0f - pow4(2.0f - 2.0f * t) * 0.5f;
    case AnimationEasing::EaseInQuint:
      return pow5(t);
    case AnimationEasing::EaseOutQuint:
      return 1.0f - pow5(1.0f - t);
    case AnimationEasing::EaseInOutQuint:
      return t < 0.5f ? 16.0f * pow5(t) : 1.0f - pow5(2.0f - 2.0f * t) * 0.5f;
    case AnimationEasing::EaseInBack:
      // The result dips below 0 before rising, about -0.088 at t = 0.5, so users of eased progress
      // must accept values outside 0 to 1.
      return 2.70158f * t * t * t - 1.70158f * t * t;
    case AnimationEasing::EaseOutBack: {
      const float u = t - 1.0f;
      return 1.0f + 2.70158f * u * u * u + 1.70158f * u * u;
    }
    case AnimationEasing::EaseInOutBack: {
      if (t < 0.5f) return (2.0f * t) * (2.0f * t) * (7.189819f * t - 2.5949094f) * 0.5f;
      const float v = 2.0f * t - 2.0f;
      return ((3.5949094f * v + 2.5949094f) * v * v + 2.0f) * 0.5f;
    }
    case AnimationEasing::EaseInSpring:
      // The formula alone would give about -0.0005 at t = 0, so the ends are returned exactly.
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * 2.0943952f);
    case AnimationEasing::EaseOutSpring:
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * 2.0943952f) + 1.0f;
    case AnimationEasing::EaseInOutSpring: {
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      const float a = (20.0f * t - 11.125f) * 1.3962635f;
      // Both halves reach 0.5 at t = 0.5, so the curve has no jump where the branches meet.
      if (t < 0.5f) return -0.5f * std::exp2(20.0f * t - 10.0f) * std::sin(a);
      return 0.5f * std::exp2(-20.0f * t + 10.0f) * std::sin(a) + 1.0f;
    }
  }
  return t;  // a value outside the sixteen curves
}

}  // namespace qor::animation
