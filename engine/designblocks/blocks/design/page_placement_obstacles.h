// The pages of a free-layout scene that a page taking its place must not
// overlap, kept while the scene's waiting pages take their places one after
// the other: in the order of the scene's children, each placed page added
// where it stands in that order. The rectangle nearest to the camera and
// the last one are kept as rectangles come; the first rectangle a candidate
// overlaps is found through an index of their bounds, and the moves of a
// candidate past the rectangles are remembered, with the range of
// candidates that would make them alike, for the next candidates of the
// same outset. A row of pages of any sizes placed in one pass costs each
// page a few steps instead of a walk past every page before it. The
// results are those of the plain passes: the first rectangle on ties,
// every move strictly to the right, pass after pass until one moves
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/designblocks/blocks/design/page_placement.h"
#include "engine/designblocks/blocks/design/placement_overlap_index.h"
#include "engine/ecs/entity.h"

namespace qor::designblocks {

class PagePlacementObstacles {
 public:
  // `nearTo`: the point whose nearest rectangle nearest() gives.
  explicit PagePlacementObstacles(std::optional<glm::vec2> nearTo = std::nullopt) : nearTo_(nearTo) {}

  // Adds `rect` at place `order` (its page's place among the scene's
  // children; after the rectangles of the same place).
  void add(const PagePlacementRect& rect, std::size_t order);
  bool empty() const { return entries_.empty(); }
  // The rectangle of the last place.
  const PagePlacementRect& last() const { return entries_.back().rect; }
  // The rectangle whose centre lies nearest to the point given at
  // construction (the first on ties, the first of all when no distance is
  // below the largest float); null when empty or without a point.
  const PagePlacementRect* nearest() const;

  // Moves the candidate at `start` (its outer box: `outset` around the
  // position, `outerSize` large) right past every rectangle it overlaps,
  // going through the rectangles in order, pass after pass until a pass
  // moves it no more; y never changes.
  glm::vec2 resolve(glm::vec2 start, float outset, glm::vec2 outerSize, float gap);

 private:
  struct Entry {
    PagePlacementRect rect;
    std::size_t order = 0;
  };
  // What a candidate does from a move past one rectangle to the end of its
  // pass: where it ends, up to which rectangle that was worked out, and the
  // candidates (of the outset and gap it was worked out for) that do alike.
  struct Continuation {
    float x = 0.0f;
    std::uint32_t upTo = 0;
    bool known = false;
    PlacementCandidateRange range;
  };
  // The outset and gap, bit for bit, that the continuations hold for.
  struct MoveKey {
    std::uint32_t outset = 0;
    std::uint32_t gap = 0;
    bool operator==(const MoveKey&) const = default;
  };
  // A move of this pass and what the pass passed over after it, up to the
  // next move.
  struct Move {
    std::size_t index = 0;
    PlacementCandidateRange after;
  };
  // One pass from `x`; true when it moved the candidate.
  bool pass(float& x, float outset, glm::vec2 outerSize, float top, float gap);

  std::optional<glm::vec2> nearTo_;
  std::vector<Entry> entries_;
  PlacementOverlapIndex index_;
  std::optional<std::size_t> nearest_;
  float nearestDistance_ = std::numeric_limits<float>::max();
  // Per rectangle, for candidates of `remembered_` size.
  std::vector<Continuation> continuations_;
  std::optional<MoveKey> remembered_;
  std::vector<Move> moves_;
};

}  // namespace qor::designblocks
