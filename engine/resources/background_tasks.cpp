#include "engine/resources/background_tasks.h"

#include <chrono>

namespace qor::resource {

BackgroundTasks::~BackgroundTasks() { stopAll(); }

void BackgroundTasks::preUpdate() {
  // The tasks that have ended leave the list before any finish runs: a
  // finish may start tasks, or end the engine.
  std::vector<Task> ended;
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    if (it->ended.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    ended.push_back(std::move(*it));
    it = tasks_.erase(it);
  }
  for (Task& task : ended) task.finish();
}

void BackgroundTasks::reset() {
  stopAll();
  // Tasks started from now on run again.
  stop_ = std::make_shared<std::atomic<bool>>(false);
}

void BackgroundTasks::stopAll() {
  stop_->store(true, std::memory_order_relaxed);
  for (Task& task : tasks_) {
    if (task.ended.valid()) task.ended.wait();
  }
  tasks_.clear();
}

}  // namespace qor::resource
