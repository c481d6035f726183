#include "engine/core/engine_cleanup_service.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace qor::core {

namespace {

// Process-wide, shared by the engines of every thread of the process.
std::atomic<std::int64_t> cleanupCounter{1};

constexpr std::int64_t kHandleBit = std::numeric_limits<std::int64_t>::min();

}  // namespace

CleanupState::~CleanupState() {
  if (done || id == 0 || service == nullptr) return;
  service->withdraw(id);
}

EngineCleanupService::EngineCleanupService() : entries_(std::make_unique<std::vector<CleanupEntry>>()) {}

EngineCleanupService::~EngineCleanupService() {
  // Handles of pending clean-ups may outlive the service: detach them so that
  // dropping them later does not reach the freed list.
  for (auto& entry : *entries_) {
    if (auto state = entry.state.lock()) state->service = nullptr;
  }
  while (!entries_->empty()) entries_->pop_back();
}

std::shared_ptr<CleanupState> EngineCleanupService::addCleanup(std::function<void()> cleanup) {
  auto state = std::make_shared<CleanupState>();
  state->service = this;
  CleanupEntry entry;
  entry.state = state;
  entry.function = std::move(cleanup);
  const std::int64_t id = cleanupCounter.fetch_add(1, std::memory_order_relaxed) | kHandleBit;
  entry.id = id;
  state->id = id;
  entries_->push_back(std::move(entry));
  return state;
}

void EngineCleanupService::runCleanups() {
  // Walk a list of our own: a clean-up that drops another pending handle or
  // registers a new clean-up changes only the service's list.
  std::vector<CleanupEntry> pending;
  pending.swap(*entries_);
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    std::function<void()> function;
    {
      auto state = it->state.lock();
      if (!state) continue;
      state->done = true;
      function = std::move(it->function);
    }
    if (function) function();
  }
  while (!pending.empty()) pending.pop_back();
}

void EngineCleanupService::withdraw(std::int64_t id) {
  std::erase_if(*entries_, [id](const CleanupEntry& entry) { return entry.id == id; });
}

}  // namespace qor::core
