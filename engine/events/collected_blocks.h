// The blocks a kind of change was collected for since the last delivery: a
// set of entities read in ascending order. Changes come in bursts (a load
// tells every block of a scene, one component after the other), so a block
// is appended to a plain array, and the array is sorted and freed of
// repeats when it is read, or once it has doubled since it was last freed
// of them: no tree node is made per block, and the same blocks told again
// and again with no read between (scenes loaded one after another with no
// update) hold at most about twice their number.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/ecs/entity.h"

namespace qor::events {

class CollectedBlocks {
 public:
  using const_iterator = std::vector<ecs::Entity>::const_iterator;

  void insert(ecs::Entity e) {
    if (!blocks_.empty() && sorted_) {
      if (blocks_.back() == e) return;
      sorted_ = blocks_.back() < e;
    }
    blocks_.push_back(e);
    if (!sorted_ && blocks_.size() >= std::max(kFewest, 2 * settledSize_)) settle();
  }
  void erase(ecs::Entity e) {
    // Out of order, one pass drops every copy: a sort for one removal costs
    // more (a load removes a few blocks while it collects every block).
    if (!sorted_) {
      std::erase(blocks_, e);
      return;
    }
    const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), e);
    if (at != blocks_.end() && *at == e) blocks_.erase(at);
  }
  bool contains(ecs::Entity e) const {
    settle();
    return std::binary_search(blocks_.begin(), blocks_.end(), e);
  }
  bool empty() const { return blocks_.empty(); }
  // The entries the array holds, repeats not yet dropped included: what the
  // collection costs.
  std::size_t heldEntries() const { return blocks_.size(); }
  std::size_t size() const {
    settle();
    return blocks_.size();
  }
  const_iterator begin() const {
    settle();
    return blocks_.cbegin();
  }
  const_iterator end() const {
    settle();
    return blocks_.cend();
  }

 private:
  // Sorts the blocks and drops repeats, once after appends out of order.
  void settle() const {
    if (sorted_) return;
    std::sort(blocks_.begin(), blocks_.end());
    blocks_.erase(std::unique(blocks_.begin(), blocks_.end()), blocks_.end());
    sorted_ = true;
    settledSize_ = blocks_.size();
  }

  // Below this many entries an unread array is left as it is.
  static constexpr std::size_t kFewest = 1024;

  // Sorted without repeats while `sorted_`; reading settles it.
  mutable std::vector<ecs::Entity> blocks_;
  mutable bool sorted_ = true;
  // The entries after the last settling.
  mutable std::size_t settledSize_ = 0;
};

}  // namespace qor::events
