// A helper thread that shares the reading of a graph's sounds with the
// thread that mixes: run calls the job on the caller and on the helper at
// once and returns once both have finished. The job divides the work itself
// (an atomic counter over the sounds), so a helper that has not taken the
// job up by the time the caller's call of it returns is left out of it
// rather than waited for. Without a second hardware thread, or when no
// thread can be started, the caller runs the job alone.
//
// Jobs come once per period, a fraction of a millisecond apart while a
// mix renders offline: each side first waits for the other in a short
// loop that yields the processor to any other thread that wants it, and
// only then sleeps on a condition variable, so that the steady state costs
// no kernel wake-up per period. Jobs that come far apart (a playing
// device) let the helper sleep at once.
#pragma once

#include <atomic>
#include <chrono>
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
  // Spins (when `spin`) until `ready` holds or the spin time is over; then
  // sleeps on `wake` with `sleeping` set while it waits.
  template <typename Ready>
  void await(std::condition_variable& wake, bool& sleeping, bool spin, Ready ready);
  // Wakes the other side if it sleeps on `wake`.
  void signal(std::condition_variable& wake, const bool& sleeping);

  std::thread thread_;
  bool unavailable_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  bool helperSleeping_ = false;  // guarded by mutex_
  bool callerSleeping_ = false;  // guarded by mutex_
  const std::function<void()>* job_ = nullptr;
  std::atomic<std::uint64_t> jobState_{0};  // the last job's ticket and phase
  std::atomic<std::uint64_t> done_{0};
  std::atomic<bool> stop_{false};
  std::chrono::steady_clock::time_point lastPost_{};  // the caller's
  std::atomic<bool> backToBack_{false};  // the last two jobs came close
  std::exception_ptr failure_;  // written by the helper before done_
};

}  // namespace qor::audio
