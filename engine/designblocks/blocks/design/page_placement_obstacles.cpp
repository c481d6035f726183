#include "engine/designblocks/blocks/design/page_placement_obstacles.h"

#include <algorithm>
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
  if (nearest_ && *nearest_ >= index) ++*nearest_;

  const float right = rect.x + rect.w;
  if (!std::isnan(right)) maxRight_ = std::max(maxRight_, right);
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
  const CandidateSize size{outset, outerSize, start.y, gap};
  if (!remembered_ || !(*remembered_ == size)) {
    continuations_.clear();
    remembered_ = size;
  }
  const std::size_t count = entries_.size();
  continuations_.resize(count);
  const float top = start.y - outset;
  float x = start.x;
  for (bool moved = true; moved;) {
    moved = false;
    moves_.clear();
    std::size_t i = 0;
    while (i < count) {
      const float left = x - outset;
      if (left >= maxRight_) break;
      const PagePlacementRect& r = entries_[i].rect;
      if (left < r.x + r.w && r.x < left + outerSize.x && r.y + r.h > top && top + outerSize.y > r.y) {
        const float next = r.x + r.w + gap + outset;
        // Every move goes strictly right, so the passes end; a move that
        // rounding would leave in place counts as none.
        if (next > x) {
          x = next;
          moved = true;
          moves_.push_back(i);
          // From here the pass goes as it went for the last candidate of
          // this size that made this move, up to the rectangles added since.
          if (const Continuation& known = continuations_[i]; known.known) {
            x = known.x;
            i = known.upTo;
            continue;
          }
        }
      }
      ++i;
    }
    for (const std::size_t move : moves_) {
      continuations_[move] = Continuation{x, static_cast<std::uint32_t>(count), true};
    }
  }
  return {x, start.y};
}

}  // namespace qor::designblocks
