// Which blocks' timing the reads of durations and time offsets brought up
// to date, and the change counts the last of those refreshes left. While
// the scene passes find the registries unchanged since (and no work
// waiting outside them), a read of one of these blocks would mark the same
// blocks and run a pass from what the last one left: it reads the value as
// it stands. A refresh keeps the blocks refreshed before it only when it
// started from their state and changed no duration or time offset of any
// block; otherwise it starts the list anew. The engine registers one;
// without it every read refreshes.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/entities/change_counts.h"

namespace qor::operations {

class TimingFreshness final : public core::Service<TimingFreshness> {
 public:
  bool holds(ecs::Entity block) const { return std::ranges::find(blocks_, block) != blocks_.end(); }
  bool empty() const { return blocks_.empty(); }
  // The counts the last refresh left.
  const entities::ChangeCounts& at() const { return at_; }
  // After a refresh of `block`'s timing that left the counts `after`; the
  // blocks refreshed before stay only with `keepOthers`.
  void refreshed(ecs::Entity block, const entities::ChangeCounts& after, bool keepOthers) {
    if (!keepOthers) blocks_.clear();
    at_ = after;
    if (!holds(block)) blocks_.push_back(block);
  }
  void reset() override {
    blocks_.clear();
    at_ = {};
  }

 private:
  entities::ChangeCounts at_;
  // The pages, tracks and scenes of one scene: few.
  std::vector<ecs::Entity> blocks_;
};

}  // namespace qor::operations
