// Carries completion functions from GStreamer's streaming threads to the
// engine thread: any thread pushes, the engine thread runs what is pending.
// A function run by runPending must not push onto the same queue.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace qor::codec {

class MainThreadCallbackQueueImpl {
 public:
  // An empty function is ignored.
  void push(std::function<void()> function);
  // Runs every pending function in push order, then drops them.
  void runPending();

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace qor::codec
