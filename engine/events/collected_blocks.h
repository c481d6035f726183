// The blocks a kind of change was collected for since the last delivery: a
// set of entities read in ascending order. Changes come in bursts (a load
// tells every block of a scene, one component after the other), so a block
// is appended to a plain array, and the array is sorted and freed of
// repeats when it is read, or once it has doubled since it was last freed
// of them: no tree node is made per block, and the same blocks told again
// and again with no read between (scenes loaded one after another with no
// update) hold at most about twice their number. A load tells its blocks in
// a few long runs (in its document's order, rising or falling, one kind of
// change after the other), so an array of a few runs is sorted by turning
// the falling ones round and merging them. A removal from a long array is
// noted and carried out with the others at the next read.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "engine/ecs/entity.h"

namespace qor::events {

class CollectedBlocks {
 public:
  using const_iterator = std::vector<ecs::Entity>::const_iterator;

  void insert(ecs::Entity e) {
    if (!blocks_.empty() && sorted_) {
      if (blocks_.back() == e && erased_.empty()) return;
      sorted_ = blocks_.back() < e;
    }
    blocks_.push_back(e);
    if (!sorted_ && blocks_.size() >= std::max(kFewest, 2 * settledSize_)) settle();
  }
  void erase(ecs::Entity e) {
    if (blocks_.size() < kFewest && erased_.empty()) {
      if (!sorted_) {
        std::erase(blocks_, e);
        return;
      }
      const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), e);
      if (at != blocks_.end() && *at == e) blocks_.erase(at);
      return;
    }
    // In a long array a removal is noted and carried out at the next read,
    // with every other: taking each out at once read or moved the whole
    // array, and a load removes each block it generates while it collects
    // every block (a third of the load of 30,000 pages went there).
    erased_.push_back(Erased{e, blocks_.size()});
    if (erased_.size() >= blocks_.size()) settle();
  }
  // Drops `e` where it is the newest entry (a block told and taken back at
  // once), without a search; anywhere else it stays.
  void eraseNewest(ecs::Entity e) {
    while (!blocks_.empty() && blocks_.back() == e) blocks_.pop_back();
    // A removal noted before the entries just dropped reaches no further
    // than the array now does: what comes after it comes after the removal.
    for (Erased& erased : erased_) erased.before = std::min(erased.before, blocks_.size());
  }
  bool contains(ecs::Entity e) const {
    settle();
    return std::binary_search(blocks_.begin(), blocks_.end(), e);
  }
  bool empty() const {
    if (!erased_.empty()) settle();
    return blocks_.empty();
  }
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
  // A block removed once the array held `before` entries: the entries of
  // it before that go.
  struct Erased {
    ecs::Entity block;
    std::size_t before;
  };

  // Carries out the removals noted, sorts the blocks and drops repeats, once
  // after appends out of order or removals.
  void settle() const {
    if (!erased_.empty()) dropErased();
    if (sorted_) return;
    if (!mergeRuns()) std::sort(blocks_.begin(), blocks_.end());
    blocks_.erase(std::unique(blocks_.begin(), blocks_.end()), blocks_.end());
    sorted_ = true;
    settledSize_ = blocks_.size();
  }

  // Drops every entry that a removal after it names, keeping the order of
  // the others.
  void dropErased() const {
    // Each block's last removal, by block.
    std::sort(erased_.begin(), erased_.end(), [](const Erased& a, const Erased& b) {
      return a.block < b.block || (a.block == b.block && a.before > b.before);
    });
    erased_.erase(std::unique(erased_.begin(), erased_.end(),
                              [](const Erased& a, const Erased& b) { return a.block == b.block; }),
                  erased_.end());
    std::size_t out = 0;
    for (std::size_t at = 0; at < blocks_.size(); ++at) {
      const ecs::Entity e = blocks_[at];
      const auto found = std::lower_bound(erased_.begin(), erased_.end(), e,
                                          [](const Erased& a, ecs::Entity b) { return a.block < b; });
      if (found != erased_.end() && found->block == e && at < found->before) continue;
      blocks_[out++] = e;
    }
    blocks_.resize(out);
    erased_.clear();
  }

  // Sorts an array of at most kMostRuns runs, each rising or falling (equal
  // neighbours in either), by turning the falling ones round and merging
  // the runs pairwise; false where it finds more runs (the array is then
  // left in some order of its entries).
  bool mergeRuns() const {
    using Blocks = std::vector<ecs::Entity>;
    auto at = [](Blocks& blocks, std::size_t i) { return blocks.begin() + static_cast<std::ptrdiff_t>(i); };
    std::array<std::size_t, kMostRuns + 1> bounds{};
    std::size_t runs = 0;
    const std::size_t n = blocks_.size();
    for (std::size_t from = 0; from < n;) {
      if (runs == kMostRuns) return false;
      std::size_t to = from + 1;
      while (to < n && blocks_[to] == blocks_[to - 1]) ++to;
      if (to < n && blocks_[to] < blocks_[to - 1]) {
        while (to < n && !(blocks_[to - 1] < blocks_[to])) ++to;
        std::reverse(at(blocks_, from), at(blocks_, to));
      } else {
        while (to < n && !(blocks_[to] < blocks_[to - 1])) ++to;
      }
      bounds[runs++] = from;
      from = to;
    }
    bounds[runs] = n;
    if (runs <= 1) return true;
    Blocks merged;
    merged.reserve(blocks_.capacity());
    merged.resize(n);
    for (; runs > 1; runs = (runs + 1) / 2) {
      std::size_t out = 0;
      for (std::size_t r = 0; r < runs; r += 2) {
        const std::size_t last = std::min(r + 2, runs);
        std::merge(at(blocks_, bounds[r]), at(blocks_, bounds[r + 1]), at(blocks_, bounds[r + 1]),
                   at(blocks_, bounds[last]), at(merged, bounds[r]));
        bounds[out++] = bounds[r];
      }
      bounds[out] = n;
      blocks_.swap(merged);
    }
    return true;
  }

  // At most this many runs are merged; an array of more is sorted whole.
  static constexpr std::size_t kMostRuns = 16;
  // Below this many entries an unread array is left as it is.
  static constexpr std::size_t kFewest = 1024;

  // Sorted without repeats while `sorted_`; reading settles it.
  mutable std::vector<ecs::Entity> blocks_;
  mutable bool sorted_ = true;
  // The removals not yet carried out, in the order they came (until read).
  mutable std::vector<Erased> erased_;
  // The entries after the last settling.
  mutable std::size_t settledSize_ = 0;
};

}  // namespace qor::events
