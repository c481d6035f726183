// Smoothing of closed contours: each is replaced by cubic curves fitted
// through its on-curve points (least squares with fixed end tangents,
// split at the point of largest deviation).
#pragma once

#include <vector>

#include "engine/gfx/core/path.h"

namespace qor::gfx {

// Fits cubic curves through a closed run of points.
class PathFitter {
 public:
  // `points` should end with its first point again; repeats of the point
  // just before are skipped.
  explicit PathFitter(const std::vector<glm::vec2>& points);
  // Four points per curve (start, two controls, end), each curve starting
  // where the previous one ends; empty for fewer than two points.
  std::vector<glm::vec2> fit(float error) const;

 private:
  void fitSpan(int first, int last, glm::vec2 t1, glm::vec2 t2, float error, std::vector<glm::vec2>& out) const;
  std::vector<glm::vec2> points_;
};

// Every closed contour of `source` (its end points only; control points are
// ignored) refitted within `error`. Points of contours that are not closed
// begin the next contour's points; points after the last close are
// dropped, as are closed contours of fewer than two distinct points. The
// result has the winding fill rule.
Path smoothPath(const Path& source, float error);

}  // namespace qor::gfx
