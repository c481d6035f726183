// Measuring along the contours of a path: lengths, points and tangents at a
// distance, and pieces between two distances.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/gfx/core/path.h"

namespace qor::gfx {

// One contour as a polyline with the running length at each point.
// Invariant: `distances` has one entry per point of `points`, starts at 0
// and never decreases; for a closed contour the last point repeats the
// first.
class ContourMeasure {
 public:
  float length() const { return distances_.empty() ? 0.0f : distances_.back(); }
  bool isClosed() const { return closed_; }

  // The position and unit tangent at `distance`, clamped to [0, length].
  bool getPosTan(float distance, glm::vec2* position, glm::vec2* tangent) const;

  // Appends the piece between `start` and `stop` (clamped to the contour)
  // to `dst`, beginning with a move when `startWithMoveTo`, else with a line
  // to the piece's first point. Equal distances give a zero-length line
  // (round caps draw it as a dot). False when start > stop or the contour
  // has no length.
  bool getSegment(float start, float stop, Path* dst, bool startWithMoveTo) const;

 private:
  friend class ContourMeasureIter;
  std::vector<glm::vec2> points_;
  std::vector<float> distances_;
  bool closed_ = false;
};

// Yields the measures of a path's contours that have a length, in order.
// With `forceClosed` every contour is measured as if closed. `resScale`
// raises the flattening precision for paths that are drawn enlarged.
class ContourMeasureIter {
 public:
  ContourMeasureIter(const Path& path, bool forceClosed, float resScale = 1.0f);
  std::unique_ptr<ContourMeasure> next();

 private:
  std::vector<std::vector<glm::vec2>> contours_;
  std::vector<bool> closed_;
  std::size_t index_ = 0;
};

}  // namespace qor::gfx
