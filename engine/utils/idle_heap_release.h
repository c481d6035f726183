// Gives the allocator's free memory back to the system once loads have
// stopped for a while, not after each one. A load of a large document frees
// much on its way (the scene it replaces, its text, its parse); given back
// at once, the next load takes the same memory from the system again, a
// page fault and a page cleared for every page of it (on a virtual machine
// whose host takes back what its guest leaves free, a quarter of a large
// load). So a load that grew the process by much asks for a release, which
// comes when no load has run for the quiet time: a server that loads one
// document after another keeps the memory it needs, and a process that
// loaded one large document and went on to other work gets it back then.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace qor::utils {

class IdleHeapRelease {
 public:
  // Runs `release` (on a thread of its own) once `quiet` has passed since
  // the last load ended, when a load asked for it.
  IdleHeapRelease(std::chrono::milliseconds quiet, std::function<void()> release);
  ~IdleHeapRelease();
  IdleHeapRelease(const IdleHeapRelease&) = delete;
  IdleHeapRelease& operator=(const IdleHeapRelease&) = delete;

  // A load begins: no release runs until every load begun has ended.
  void begin();
  // A load ends; `grew` asks for a release. An asked release waits the
  // quiet time again from each end.
  void end(bool grew);
  // Whether a release is asked for and has not run yet.
  bool pending() const;
  // How many releases have run.
  std::size_t releases() const;

 private:
  void run(const std::stop_token& stop);

  const std::chrono::milliseconds quiet_;
  const std::function<void()> release_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::size_t loading_ = 0;
  bool asked_ = false;
  std::size_t releases_ = 0;
  std::chrono::steady_clock::time_point due_;
  // Started by the first release asked for.
  std::jthread thread_;
};

// The quiet time of the process's release: longer than a server's work
// between two loads of large documents (a render, an export, a save), which
// takes seconds.
inline constexpr std::chrono::milliseconds kLoadQuietTime{10000};

// The process's release, of utils::releaseFreeHeap (heap_release.h).
IdleHeapRelease& idleHeapRelease();

}  // namespace qor::utils
