// Work of the engine that runs on a thread of its own, so that the engine
// thread (in the module, the host's JavaScript thread) does not wait for it
// (reading a large document), and whose outcome goes on on the engine
// thread: the update hook of the first update after the work has ended
// hands the outcome to the task's finish. The work runs below the engine
// thread (utils::runAsBackgroundWork). While a task runs or waits to
// finish, the hooks have work, so that updates go on. Resetting or
// destroying the service tells the work that runs to stop, waits for it and
// drops the finishes uncalled (what waited on them is answered as the
// engine going away answers it).
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/service.h"
#include "engine/utils/background_priority.h"

namespace qor::resource {

class BackgroundTasks : public core::Service<BackgroundTasks> {
 public:
  BackgroundTasks() = default;
  ~BackgroundTasks() override;
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;

  // Runs `work(stop)` on a thread of its own (at once, when no thread can
  // be had) and calls `finish` with its outcome on the engine thread, from
  // a later update. `work` touches no engine state; once `stop` is set it
  // may end early with any outcome, which nobody reads.
  template <typename T>
  void start(std::function<T(const std::atomic<bool>& stop)> work, std::function<void(T)> finish) {
    auto outcome = std::make_shared<std::optional<T>>();
    std::future<void> ended;
    try {
      ended = std::async(std::launch::async, [work = std::move(work), outcome, stop = stop_] {
        utils::runAsBackgroundWork();
        outcome->emplace(work(*stop));
      });
    } catch (const std::system_error&) {
      std::promise<void> done;
      outcome->emplace(work(*stop_));
      done.set_value();
      ended = done.get_future();
    }
    tasks_.push_back({std::move(ended), [outcome, finish = std::move(finish)] { finish(std::move(**outcome)); }});
  }

  // Finishes the tasks whose work has ended, in the order they started.
  void preUpdate() override;
  bool hasHookWork() const override { return !tasks_.empty(); }
  void reset() override;

 private:
  struct Task {
    std::future<void> ended;
    std::function<void()> finish;
  };
  void stopAll();

  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::vector<Task> tasks_;
};

}  // namespace qor::resource
