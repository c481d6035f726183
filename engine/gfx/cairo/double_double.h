// A number held as the unevaluated sum of two doubles, good to about 106
// bits: enough to halve a curve whose control points lie 1e20 pixels off
// and still place the part of it that crosses the canvas to a millionth of
// a pixel, where the doubles of one end lose everything below 16,384.
#pragma once

#include <cmath>

#include <glm/vec2.hpp>

namespace qor::gfx::cairo_draw {

struct DoubleDouble {
  double hi = 0.0;
  double lo = 0.0;

  DoubleDouble() = default;
  DoubleDouble(double v) : hi(v) {}  // NOLINT: a double is one exactly
  DoubleDouble(double h, double l) : hi(h), lo(l) {}

  double value() const { return hi + lo; }

  // The exact product of two doubles.
  static DoubleDouble product(double a, double b) {
    const double p = a * b;
    return {p, std::fma(a, b, -p)};
  }

  friend DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
    const auto twoSum = [](double x, double y, double& err) {
      const double s = x + y;
      const double v = s - x;
      err = (x - (s - v)) + (y - v);
      return s;
    };
    const auto fastTwoSum = [](double x, double y, double& err) {
      const double s = x + y;
      err = y - (s - x);
      return s;
    };
    double e1 = 0, e2 = 0;
    double s = twoSum(a.hi, b.hi, e1);
    const double t = twoSum(a.lo, b.lo, e2);
    e1 += t;
    s = fastTwoSum(s, e1, e1);
    e1 += e2;
    s = fastTwoSum(s, e1, e1);
    return {s, e1};
  }
  friend DoubleDouble operator-(DoubleDouble a) { return {-a.hi, -a.lo}; }
  friend DoubleDouble operator-(DoubleDouble a, DoubleDouble b) { return a + (-b); }
  // Exact: halving moves the exponents only.
  DoubleDouble half() const { return {hi * 0.5, lo * 0.5}; }
  DoubleDouble times(double k) const { return product(hi, k) + DoubleDouble(lo * k); }
};

// A point of DoubleDouble coordinates.
struct PreciseVec2 {
  DoubleDouble x, y;
  PreciseVec2() = default;
  explicit PreciseVec2(glm::dvec2 p) : x(p.x), y(p.y) {}
  PreciseVec2(DoubleDouble px, DoubleDouble py) : x(px), y(py) {}
  glm::dvec2 value() const { return {x.value(), y.value()}; }
  // The point halfway to `o`.
  PreciseVec2 midpoint(const PreciseVec2& o) const { return {(x + o.x).half(), (y + o.y).half()}; }
};

}  // namespace qor::gfx::cairo_draw
