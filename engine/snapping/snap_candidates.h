// The snap points of one handle drag, gathered when the drag's snapping
// starts (and again when the camera moves) rather than on every pointer
// move, with the values handle snapping looks up kept sorted.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/designblocks/model/design_block.h"
#include "engine/model/snapping/snapping_data.h"

namespace qor::snapping {

// A value of a snap point with the point's place in the collection order,
// which decides ties.
struct SnapValue {
  float value = 0.0f;
  std::uint32_t index = 0;
};

// The inverse camera matrix on the plane z = 0, as the guides need it:
// points (w 1) and directions (w 0), taken back to two components.
struct ToWorld {
  glm::vec2 x{1.0f, 0.0f};
  glm::vec2 y{0.0f, 1.0f};
  glm::vec2 t{0.0f, 0.0f};
  ToWorld() = default;
  explicit ToWorld(const glm::mat4& m) : x(m[0]), y(m[1]), t(m[3]) {}
  glm::vec2 point(glm::vec2 v) const { return x * v.x + y * v.y + t; }
  glm::vec2 direction(glm::vec2 v) const { return x * v.x + y * v.y; }
};

// The guide drawing's record of a snap point in world space, field by
// field: position -> point, axis -> direction, guide segment -> target,
// element segment -> source, and the page, grid, centre and point flags.
SnapLine worldGuide(const SnapPoint& p, const ToWorld& toWorld);

// A snap point ready to be shown: its world-space guide, and the screen
// start of its guide segment with its direction, from which the dragged
// element's segment along it is measured.
struct ListedGuide {
  SnapLine line;
  glm::vec2 guideStart{0.0f, 0.0f};
  bool alongY = false;
};

// The guides an element move last showed from one list, with what they
// depend on: the chosen value, the distance that counts as aligned and the
// dragged element's extent across the lines.
struct ShownGuides {
  bool valid = false;
  float value = 0.0f;
  float epsilon = 0.0f;
  glm::vec2 span{0.0f, 0.0f};
  bool hasBox = false;
  // How many guides were shown; `lines` keeps them where the caller does
  // not.
  std::size_t count = 0;
  std::vector<SnapLine> lines;
};

// Snap values sorted for look-up, with each value's guide in the same order,
// so that the guides near one value are read from one stretch of memory
// rather than from all over the collection.
struct SnapList {
  std::vector<SnapValue> values;
  std::vector<ListedGuide> guides;
  ShownGuides shown;
};

// On a dragged handle while it snaps.
struct SnapCandidates {
  // The camera matrix the screen-space points were taken with.
  glm::mat4 screen{1.0f};
  ToWorld toWorld;
  std::vector<SnapPoint> points;
  // Vertical lines by their x, horizontal ones by their y (indexed once).
  SnapList verticalX;
  SnapList horizontalY;
  // Lines exactly along the Y (X) axis by position.x (position.y) less
  // their fraction of the dragged element's width (height); indexed for
  // the size in `sortedForSize` when an element move first needs them.
  SnapList alongY;
  SnapList alongX;
  bool alongIndexed = false;
  glm::vec2 sortedForSize{0.0f, 0.0f};
};

// Takes the collected points for the camera matrix `screen` and sorts the
// look-up lists of free movement.
void indexSnapCandidates(SnapCandidates& candidates, const glm::mat4& screen);

// Sorts the look-up lists of an element move for a dragged element of
// `size`, unless they are sorted for that size already.
void indexElementMove(SnapCandidates& candidates, glm::vec2 size);

// The value of `values` (sorted by value, then by collection order, as
// indexSnapCandidates leaves them) nearest to `reference` closer than
// `threshold` (ties: the earliest collected); the position in `values`, or -1.
int nearestSnapValue(const std::vector<SnapValue>& values, float reference, float threshold);

}  // namespace qor::snapping
