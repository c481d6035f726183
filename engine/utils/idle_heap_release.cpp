#include "engine/utils/idle_heap_release.h"

#include <utility>

#include "engine/utils/heap_release.h"

namespace qor::utils {

IdleHeapRelease::IdleHeapRelease(std::chrono::milliseconds quiet, std::function<void()> release)
    : quiet_(quiet), release_(std::move(release)) {}

IdleHeapRelease::~IdleHeapRelease() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void IdleHeapRelease::begin() {
  const std::lock_guard lock(mutex_);
  ++loading_;
}

void IdleHeapRelease::end(bool grew) {
  {
    const std::lock_guard lock(mutex_);
    if (loading_ > 0) --loading_;
    asked_ = asked_ || grew;
    if (!asked_) return;
    due_ = std::chrono::steady_clock::now() + quiet_;
    if (!thread_.joinable()) {
      try {
        thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
      } catch (...) {
        // No thread to wait with: the release comes now, as it did before
        // there was a quiet time.
        asked_ = false;
        release_();
        ++releases_;
        return;
      }
    }
  }
  changed_.notify_all();
}

bool IdleHeapRelease::pending() const {
  const std::lock_guard lock(mutex_);
  return asked_;
}

std::size_t IdleHeapRelease::releases() const {
  const std::lock_guard lock(mutex_);
  return releases_;
}

void IdleHeapRelease::run(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    if (!asked_ || loading_ > 0) {
      changed_.wait(lock, stop, [this] { return asked_ && loading_ == 0; });
      continue;
    }
    const auto due = due_;
    if (changed_.wait_until(lock, stop, due, [this, due] { return due_ != due || loading_ > 0; })) continue;
    if (stop.stop_requested()) return;
    asked_ = false;
    // Loads that begin meanwhile wait for the allocator's locks, not for
    // this one.
    lock.unlock();
    release_();
    lock.lock();
    ++releases_;
  }
}

IdleHeapRelease& idleHeapRelease() {
  // Never destroyed: loads may end on threads that outlive static
  // destruction.
  static auto* release = new IdleHeapRelease(kLoadQuietTime, [] { releaseFreeHeap(); });
  return *release;
}

}  // namespace qor::utils
