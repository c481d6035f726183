// The helper of the mix: a job runs on both threads and the call returns
// after both; a failure on either side reaches the caller, and the helper
// is ready for the next job.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

#include "engine/audio/mix_worker.h"

namespace qor::audio {
namespace {

TEST(MixWorker, RunsTheJobOnBothThreadsAndReturnsAfterBoth) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one hardware thread: the caller works alone";
  MixWorker worker;
  // Back to back the two sides find each other spinning; 5 ms apart the
  // helper sleeps between jobs and has to be woken.
  for (int round = 0; round < 60; ++round) {
    if (round >= 50) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::atomic<int> runs{0};
    std::atomic<int> finished{0};
    std::set<std::thread::id> threads;
    std::mutex lock;
    worker.run([&] {
      ++runs;
      {
        std::lock_guard guard(lock);
        threads.insert(std::this_thread::get_id());
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      ++finished;
    });
    ASSERT_EQ(finished.load(), 2) << "round " << round;
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(threads.size(), 2u);
  }
}

TEST(MixWorker, AFailureOnEitherThreadReachesTheCaller) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one hardware thread: the caller works alone";
  MixWorker worker;
  const std::thread::id caller = std::this_thread::get_id();
  for (const bool onCaller : {true, false}) {
    EXPECT_THROW(worker.run([&] {
      if ((std::this_thread::get_id() == caller) == onCaller) throw std::bad_alloc();
    }),
                 std::bad_alloc);
    std::atomic<int> runs{0};
    worker.run([&] { ++runs; });
    EXPECT_EQ(runs.load(), 2) << "the helper takes the next job";
  }
}

}  // namespace
}  // namespace qor::audio
