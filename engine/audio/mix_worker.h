// A helper thread that shares the reading of a graph's sounds with the
// thread that mixes: run calls the job on both threads at once and returns
// once both have finished. The job divides the work itself (an atomic
// counter over the sounds); without a second hardware thread, or when no
// thread can be started, the caller runs the job alone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace qor::audio {

class MixWorker {
 public:
  MixWorker() = default;
  ~MixWorker();
  MixWorker(const MixWorker&) = delete;
  MixWorker& operator=(const MixWorker&) = delete;

  // An exception of the job on the helper is thrown here.
  void run(const std::function<void()>& job);

 private:
  bool ensureThread();
  void loop();

  std::thread thread_;
  bool unavailable_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  const std::function<void()>* job_ = nullptr;
  std::uint64_t posted_ = 0;
  std::uint64_t done_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
};

}  // namespace qor::audio
