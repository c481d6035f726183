/*
 * Counts nested engine calls and holds queued releases back until the count returns to zero. With
 * two calls nested, end() only queues, and the outer call's destructor runs the release.
 */
#include "bindings/node/engine_binding_impl/engine_life.h"

#include <utility>

namespace dravik_native {

EngineLife::Call::Call(std::shared_ptr<EngineLife> life) : life_(std::move(life)) { ++life_->depth_; }

EngineLife::Call::~Call() {
  if (--life_->depth_ == 0) life_->runReleases();
}

void EngineLife::end(std::function<void()> release) {
  releases_.push_back(std::move(release));
  if (depth_ == 0) runReleases();
}

void EngineLife::runReleases() {
  // Most calls end with nothing queued; without this return, the first one to finish would turn
  // alive_ false.
  if (releases_.empty()) return;
  alive_.store(false);
  // Taken out first, so that no release runs twice.
  std::vector<std::function<void()>> due = std::move(releases_);
  releases_.clear();
  for (auto& release : due) release();
}

}  // namespace dravik_native
