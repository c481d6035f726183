// The rooms of the pages a page taking its place must not overlap, in their
// order, with the bounds of runs of them kept in a tree: the first room a
// candidate overlaps from some place in the order on is found without
// testing every room before it. The rooms passed over on the way say which
// other candidates would pass over them alike (PlacementCandidateRange), so
// that what one candidate did can be taken for another.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "engine/designblocks/blocks/design/page_placement.h"

namespace qor::designblocks {

// A candidate's outer box where it stands, as the overlap test works it out:
// its left and top edges, left + width and top + height, and its width.
struct PlacementCandidate {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  float width = 0.0f;
};

// The candidates of one outset (so that from the same move they stand at
// the same left edges) whose overlap tests come out alike over some rooms:
// those whose width, top edge and top + height lie in these bounds.
struct PlacementCandidateRange {
  static constexpr float kInf = std::numeric_limits<float>::infinity();
  float widthLow = -kInf;    // width >= widthLow
  float widthHigh = kInf;    // width <= widthHigh
  float topLow = -kInf;      // top >= topLow
  float topHigh = kInf;      // top < topHigh
  float bottomLow = -kInf;   // bottom > bottomLow
  float bottomHigh = kInf;   // bottom <= bottomHigh

  // Keeps only the candidates both ranges hold.
  void narrow(const PlacementCandidateRange& other);
  bool holds(float width, float top, float bottom) const;
  // The candidate overlaps `rect`, as every candidate kept must.
  void keepOverlapping(const PagePlacementRect& rect, const PlacementCandidate& candidate);
};

class PlacementOverlapIndex {
 public:
  // Adds the room at place `at` of the order (the rooms from there on move
  // one place up).
  void insert(std::size_t at, const PagePlacementRect& rect);
  std::size_t size() const { return rooms_.size(); }

  // The place of the first room at or after `from` that the candidate
  // overlaps (size() when none), with the test of the plain passes: the
  // candidate's left edge left of the room's right edge, the room's left
  // edge left of the candidate's right one, and likewise from the top,
  // every comparison strict. `passed` is narrowed to the candidates that
  // overlap none of the rooms passed over either.
  std::size_t firstOverlap(std::size_t from, const PlacementCandidate& candidate, PlacementCandidateRange& passed);

 private:
  // Bounds of rooms: the least left and top edges, the greatest right edge
  // and top + height. A room with a NaN edge overlaps nothing and is left
  // out.
  struct Bounds {
    float minX = PlacementCandidateRange::kInf;
    float maxRight = -PlacementCandidateRange::kInf;
    float minY = PlacementCandidateRange::kInf;
    float maxBottom = -PlacementCandidateRange::kInf;
  };
  static Bounds boundsOf(const PagePlacementRect& rect);
  void rebuild();
  void raise(std::size_t leaf);
  std::size_t find(std::size_t node, std::size_t lo, std::size_t hi, std::size_t from,
                   const PlacementCandidate& candidate, PlacementCandidateRange& passed) const;

  std::vector<Bounds> rooms_;
  // A complete binary tree over `leaves_` places: node 1 the root, the
  // leaves from `leaves_` on.
  std::vector<Bounds> tree_;
  std::size_t leaves_ = 0;
  bool stale_ = false;
};

}  // namespace qor::designblocks
