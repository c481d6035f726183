#include "engine/designblocks/blocks/design/placement_overlap_index.h"

#include <algorithm>
#include <cmath>

namespace qor::designblocks {

namespace {

constexpr std::size_t kNoOverlap = static_cast<std::size_t>(-1);

// Whether any room of the bounds can overlap the candidate: each of the
// four comparisons holds for one of the rooms only if it holds for the
// bounds.
template <typename B>
bool mayOverlapRooms(const B& b, const PlacementCandidate& c) {
  return c.left < b.maxRight && b.minX < c.right && b.maxBottom > c.top && c.bottom > b.minY;
}

// The least width from which a candidate whose left edge is `left` ends
// right of it (left + width rounds above left): four times the spacing of
// floats around `left`, at least the least normal float.
float widthPastLeft(float left) {
  return std::max(std::ldexp(std::fabs(left), -21), std::numeric_limits<float>::min());
}

}  // namespace

void PlacementCandidateRange::narrow(const PlacementCandidateRange& other) {
  widthLow = std::max(widthLow, other.widthLow);
  widthHigh = std::min(widthHigh, other.widthHigh);
  topLow = std::max(topLow, other.topLow);
  topHigh = std::min(topHigh, other.topHigh);
  bottomLow = std::max(bottomLow, other.bottomLow);
  bottomHigh = std::min(bottomHigh, other.bottomHigh);
}

bool PlacementCandidateRange::holds(float width, float top, float bottom) const {
  return width >= widthLow && width <= widthHigh && top >= topLow && top < topHigh && bottom > bottomLow &&
         bottom <= bottomHigh;
}

void PlacementCandidateRange::keepOverlapping(const PagePlacementRect& rect, const PlacementCandidate& candidate) {
  // The left edges are those of this candidate: the right edge of the room
  // is passed alike. Its left edge is passed by every candidate whose right
  // edge lies beyond it: from this candidate's left edge on, every candidate
  // a little wide; else every candidate at least as wide as this one.
  widthLow = std::max(widthLow, rect.x <= candidate.left ? widthPastLeft(candidate.left) : candidate.width);
  topHigh = std::min(topHigh, rect.y + rect.h);
  bottomLow = std::max(bottomLow, rect.y);
}

PlacementOverlapIndex::Bounds PlacementOverlapIndex::boundsOf(const PagePlacementRect& rect) {
  const Bounds b{rect.x, rect.x + rect.w, rect.y, rect.y + rect.h};
  if (std::isnan(b.minX) || std::isnan(b.maxRight) || std::isnan(b.minY) || std::isnan(b.maxBottom)) return Bounds{};
  return b;
}

void PlacementOverlapIndex::insert(std::size_t at, const PagePlacementRect& rect) {
  const std::size_t place = std::min(at, rooms_.size());
  rooms_.insert(rooms_.begin() + static_cast<std::ptrdiff_t>(place), boundsOf(rect));
  // Rooms that move up, or more rooms than the tree holds: the tree is
  // built again before it is next asked.
  if (stale_ || place + 1 != rooms_.size() || rooms_.size() > leaves_) {
    stale_ = true;
    return;
  }
  tree_[leaves_ + place] = rooms_.back();
  raise(leaves_ + place);
}

void PlacementOverlapIndex::rebuild() {
  leaves_ = 1;
  while (leaves_ < rooms_.size()) leaves_ *= 2;
  tree_.assign(2 * leaves_, Bounds{});
  std::copy(rooms_.begin(), rooms_.end(), tree_.begin() + static_cast<std::ptrdiff_t>(leaves_));
  for (std::size_t node = leaves_ - 1; node > 0; --node) {
    const Bounds& a = tree_[2 * node];
    const Bounds& b = tree_[2 * node + 1];
    tree_[node] = Bounds{std::min(a.minX, b.minX), std::max(a.maxRight, b.maxRight), std::min(a.minY, b.minY),
                         std::max(a.maxBottom, b.maxBottom)};
  }
  stale_ = false;
}

void PlacementOverlapIndex::raise(std::size_t leaf) {
  for (std::size_t node = leaf / 2; node > 0; node /= 2) {
    Bounds& at = tree_[node];
    const Bounds& added = tree_[leaf];
    at.minX = std::min(at.minX, added.minX);
    at.maxRight = std::max(at.maxRight, added.maxRight);
    at.minY = std::min(at.minY, added.minY);
    at.maxBottom = std::max(at.maxBottom, added.maxBottom);
  }
}

std::size_t PlacementOverlapIndex::firstOverlap(std::size_t from, const PlacementCandidate& candidate,
                                                PlacementCandidateRange& passed) {
  if (from >= rooms_.size()) return rooms_.size();
  if (stale_ || tree_.empty()) rebuild();
  const std::size_t found = find(1, 0, leaves_, from, candidate, passed);
  return found == kNoOverlap ? rooms_.size() : found;
}

std::size_t PlacementOverlapIndex::find(std::size_t node, std::size_t lo, std::size_t hi, std::size_t from,
                                        const PlacementCandidate& c, PlacementCandidateRange& passed) const {
  if (hi <= from) return kNoOverlap;
  const Bounds& b = tree_[node];
  if (!mayOverlapRooms(b, c)) {
    // What keeps the candidate off every room here keeps the candidates of
    // the range off them: a right edge at or left of its left edge (the
    // same left edge for all), no room left of its right edge (no wider
    // candidate), no room reaching below its top, none starting above its
    // bottom.
    if (!(c.left < b.maxRight)) return kNoOverlap;
    if (!(b.minX < c.right)) {
      passed.widthHigh = std::min(passed.widthHigh, c.width);
    } else if (!(b.maxBottom > c.top)) {
      passed.topLow = std::max(passed.topLow, b.maxBottom);
    } else {
      passed.bottomHigh = std::min(passed.bottomHigh, b.minY);
    }
    return kNoOverlap;
  }
  // At a leaf the bounds are the room's own: the test of the plain passes.
  if (hi - lo == 1) return lo;
  const std::size_t mid = lo + (hi - lo) / 2;
  const std::size_t left = find(2 * node, lo, mid, from, c, passed);
  return left != kNoOverlap ? left : find(2 * node + 1, mid, hi, from, c, passed);
}

}  // namespace qor::designblocks
