/*
 * Functions run under the mutex that push takes, so a push from another thread waits until the
 * batch is run and cleared.
 */
#include "engine/media/main_thread_callback_queue.h"

namespace qor::codec {

void MainThreadCallbackQueueImpl::push(std::function<void()> function) {
  if (!function) return;
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(function));
}

void MainThreadCallbackQueueImpl::runPending() {
  std::lock_guard lock(mutex_);
  for (auto& function : pending_) function();
  pending_.clear();
}

}  // namespace qor::codec
