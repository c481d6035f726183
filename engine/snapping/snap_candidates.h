// The snap points of one handle drag, gathered when the drag's snapping
// starts (and again when the camera moves) rather than on every pointer
// move, with the values handle snapping looks up kept sorted.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/snapping/snapping_data.h"
#include "engine/snapping/world_guide.h"

namespace qor::snapping {

// A value of a snap point with the point's place in the collection order,
// which decides ties.
struct SnapValue {
  float value = 0.0f;
  std::uint32_t index = 0;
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
// A search first looks among every kCoarseStride-th value (`coarse`, small
// enough to stay in the cache) and then within one short stretch of
// `values`, so that a search of a long list waits for memory about once
// rather than at every halving.
struct SnapList {
  std::vector<SnapValue> values;
  // Each value's guide in world space, without the dragged element's
  // segment, and where that segment is measured.
  std::vector<SnapLine> lines;
  std::vector<GuideAcross> across;
  std::vector<float> coarse;
  ShownGuides shown;
};

inline constexpr std::size_t kCoarseStride = 32;

// The position of the first value of `list` not below `x` (the end of the
// list when there is none), as std::lower_bound gives it.
std::size_t firstNotBelow(const SnapList& list, float x);

// On a dragged handle while it snaps.
struct SnapCandidates {
  // The camera matrix the screen-space points were taken with.
  glm::mat4 screen{1.0f};
  ToWorld toWorld;
  std::vector<SnapPoint> points;
  // Vertical lines by their x, horizontal ones by their y; indexed when
  // free movement first needs them.
  SnapList verticalX;
  SnapList horizontalY;
  bool freeIndexed = false;
  // Lines exactly along the Y (X) axis by position.x (position.y) less
  // their fraction of the dragged element's width (height); indexed for
  // the size in `sortedForSize` when an element move first needs them.
  SnapList alongY;
  SnapList alongX;
  bool alongIndexed = false;
  glm::vec2 sortedForSize{0.0f, 0.0f};
};

// Takes the collected points for the camera matrix `screen`; the look-up
// lists are sorted when a kind of movement first needs them.
void indexSnapCandidates(SnapCandidates& candidates, const glm::mat4& screen);

// Sorts the look-up lists of free movement, unless they are sorted already.
void indexFreeMove(SnapCandidates& candidates);

// Sorts the look-up lists of an element move for a dragged element of
// `size`, unless they are sorted for that size already.
void indexElementMove(SnapCandidates& candidates, glm::vec2 size);

// The value of `values` (sorted by value, then by collection order, as
// indexSnapCandidates leaves them) nearest to `reference` closer than
// `threshold` (ties: the earliest collected); the position in `values`, or -1.
int nearestSnapValue(const std::vector<SnapValue>& values, float reference, float threshold);
// The same for a sorted look-up list.
int nearestSnapValue(const SnapList& list, float reference, float threshold);

// The stretch of `list` that holds every value closer than `epsilon` to
// `chosen`: found by search, with bounds wider than `epsilon` so that
// rounding of the bounds loses none. Its guides are asked for from memory at
// once, so that their reads overlap instead of waiting one by one.
// `ordered` tells that the stretch is in collection order, as one run of
// equal values, the usual case, always is.
struct NearStretch {
  std::size_t first = 0;
  std::size_t last = 0;
  bool ordered = true;
};
NearStretch nearStretch(const SnapList& list, float chosen, float epsilon);

inline bool isNear(const SnapValue& v, float chosen, float epsilon) { return std::abs(v.value - chosen) < epsilon; }

// Calls `visit` with the position in `list` of every value closer than
// `epsilon` to `chosen`, in collection order; `stretch` is their
// nearStretch.
template <typename Visit>
void forEachNear(const SnapList& list, const NearStretch& stretch, float chosen, float epsilon, Visit&& visit) {
  const auto& values = list.values;
  if (stretch.ordered) {
    for (std::size_t i = stretch.first; i < stretch.last; ++i) {
      if (isNear(values[i], chosen, epsilon)) visit(i);
    }
    return;
  }
  // Collection place and list position of each value found.
  std::vector<std::pair<std::uint32_t, std::size_t>> found;
  for (std::size_t i = stretch.first; i < stretch.last; ++i) {
    if (isNear(values[i], chosen, epsilon)) found.emplace_back(values[i].index, i);
  }
  std::sort(found.begin(), found.end());
  for (const auto& f : found) visit(f.second);
}

}  // namespace qor::snapping
