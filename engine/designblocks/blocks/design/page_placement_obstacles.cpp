#include "engine/designblocks/blocks/design/page_placement_obstacles.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qor::designblocks {

namespace {

float centreDistance(const PagePlacementRect& rect, glm::vec2 point) {
  const glm::vec2 centre{rect.x + rect.w / 2.0f, rect.y + rect.h / 2.0f};
  const glm::vec2 d = centre - point;
  return d.x * d.x + d.y * d.y;
}

}  // namespace

void PagePlacementObstacles::add(const PagePlacementRect& rect, std::size_t order) {
  const auto at = std::upper_bound(entries_.begin(), entries_.end(), order,
                                   [](std::size_t value, const Entry& entry) { return value < entry.order; });
  const auto index = static_cast<std::size_t>(at - entries_.begin());
  // A rectangle before others moves them: what was remembered by their
  // places no longer holds.
  if (at != entries_.end()) {
    continuations_.clear();
    remembered_.reset();
  }
  entries_.insert(at, Entry{rect, order});
  index_.insert(index, rect);
  if (nearest_ && *nearest_ >= index) ++*nearest_;

  if (nearTo_) {
    const float distance = centreDistance(rect, *nearTo_);
    const bool nearer = distance < nearestDistance_ ||
                        (nearest_ && distance == nearestDistance_ && order < entries_[*nearest_].order);
    if (nearer) {
      nearest_ = index;
      nearestDistance_ = distance;
    }
  }
}

const PagePlacementRect* PagePlacementObstacles::nearest() const {
  if (!nearTo_ || entries_.empty()) return nullptr;
  // Only distances that are not below the largest float: the first.
  return &entries_[nearest_.value_or(0)].rect;
}

glm::vec2 PagePlacementObstacles::resolve(glm::vec2 start, float outset, glm::vec2 outerSize, float gap) {
  if (entries_.empty()) return start;
  const MoveKey key{std::bit_cast<std::uint32_t>(outset), std::bit_cast<std::uint32_t>(gap)};
  if (!remembered_ || !(*remembered_ == key)) {
    continuations_.clear();
    remembered_ = key;
  }
  continuations_.resize(entries_.size());
  const float top = start.y - outset;
  float x = start.x;
  while (pass(x, outset, outerSize, top, gap)) {
  }
  return {x, start.y};
}

bool PagePlacementObstacles::pass(float& x, float outset, glm::vec2 outerSize, float top, float gap) {
  const std::size_t count = entries_.size();
  const float bottom = top + outerSize.y;
  moves_.clear();
  // What the pass passed over since its last move (before the first move,
  // nothing is remembered).
  PlacementCandidateRange passed;
  std::size_t i = 0;
  for (;;) {
    const float left = x - outset;
    const PlacementCandidate candidate{left, left + outerSize.x, top, bottom, outerSize.x};
    const std::size_t hit = index_.firstOverlap(i, candidate, passed);
    if (hit >= count) break;
    i = hit + 1;
    const PagePlacementRect& r = entries_[hit].rect;
    const float next = r.x + r.w + gap + outset;
    // Every move goes strictly right, so the passes end; a move that
    // rounding would leave in place counts as none (for any candidate).
    if (!(next > x)) continue;
    passed.keepOverlapping(r, candidate);
    if (!moves_.empty()) moves_.back().after = passed;
    moves_.push_back(Move{hit, {}});
    passed = PlacementCandidateRange{};
    x = next;
    // From here the pass goes as it went for the last candidate that made
    // this move and would pass over the same rectangles alike, up to the
    // rectangles added since.
    const Continuation& known = continuations_[hit];
    if (known.known && known.range.holds(outerSize.x, top, bottom)) {
      x = known.x;
      i = known.upTo;
      passed.narrow(known.range);
    }
  }
  if (moves_.empty()) return false;
  moves_.back().after = passed;
  PlacementCandidateRange onward;
  for (std::size_t m = moves_.size(); m > 0; --m) {
    onward.narrow(moves_[m - 1].after);
    continuations_[moves_[m - 1].index] = Continuation{x, static_cast<std::uint32_t>(count), true, onward};
  }
  return true;
}

}  // namespace qor::designblocks
