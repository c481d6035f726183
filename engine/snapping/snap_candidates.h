// The snap points of one handle drag, gathered when the drag's snapping
// starts (and again when the camera moves) rather than on every pointer
// move, with the values handle snapping looks up kept sorted.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/designblocks/model/design_block.h"

namespace qor::snapping {

// A value of a snap point with the point's place in the collection order,
// which decides ties.
struct SnapValue {
  float value = 0.0f;
  std::uint32_t index = 0;
};

// On a dragged handle while it snaps.
struct SnapCandidates {
  // The camera matrix the screen-space points were taken with.
  glm::mat4 screen{1.0f};
  std::vector<SnapPoint> points;
  // Vertical lines by their x, horizontal ones by their y, each sorted.
  std::vector<SnapValue> verticalX;
  std::vector<SnapValue> horizontalY;
  // Lines exactly along the Y (X) axis by position.x (position.y) less
  // their fraction of the dragged element's width (height), sorted.
  std::vector<SnapValue> alongY;
  std::vector<SnapValue> alongX;
  glm::vec2 sortedForSize{0.0f, 0.0f};
};

// Sorts the look-up lists of the candidates for a dragged element of `size`.
void indexSnapCandidates(SnapCandidates& candidates, glm::vec2 size);

// The value of `values` nearest to `reference` closer than `threshold`
// (ties: the earliest collected); the position in `values`, or -1.
int nearestSnapValue(const std::vector<SnapValue>& values, float reference, float threshold);

}  // namespace qor::snapping
