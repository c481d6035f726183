// The helper of the mix: a job runs on both threads and the call returns
// after both; a failure on either side reaches the caller, and the helper
// is ready for the next job. A job that the helper has not taken up when
// the caller's share ends runs on the caller alone.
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

// A share of a job that waits (up to a second) until both threads run it,
// so that the caller does not finish before the helper comes.
void join(std::atomic<int>& runs) {
  ++runs;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (runs.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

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
      join(runs);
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
    std::atomic<int> runs{0};
    EXPECT_THROW(worker.run([&] {
      join(runs);
      if ((std::this_thread::get_id() == caller) == onCaller) throw std::bad_alloc();
    }),
                 std::bad_alloc);
    runs = 0;
    worker.run([&] { join(runs); });
    EXPECT_EQ(runs.load(), 2) << "the helper takes the next job";
  }
}

TEST(MixWorker, AJobTheHelperDoesNotTakeUpRunsOnTheCallerAlone) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one hardware thread: the caller works alone";
  MixWorker worker;
  const std::thread::id caller = std::this_thread::get_id();
  // The helper's failure stays with its own job; then jobs shorter than
  // the helper's way to them mostly end before it comes. Every job still
  // runs on the caller, at most once on each thread, and whatever the
  // helper ran it had finished when run returned.
  std::atomic<int> runs{0};
  EXPECT_THROW(worker.run([&] {
    join(runs);
    if (std::this_thread::get_id() != caller) throw std::bad_alloc();
  }),
               std::bad_alloc);
  int alone = 0;
  for (int round = 0; round < 2000; ++round) {
    std::atomic<int> onCaller{0}, onHelper{0}, finished{0};
    worker.run([&] {
      ++(std::this_thread::get_id() == caller ? onCaller : onHelper);
      ++finished;
    });
    ASSERT_EQ(onCaller.load(), 1) << round;
    ASSERT_LE(onHelper.load(), 1) << round;
    ASSERT_EQ(finished.load(), onCaller.load() + onHelper.load()) << round;
    alone += onHelper.load() == 0;
  }
  EXPECT_GT(alone, 0) << "the caller never went on without the helper";
}

}  // namespace
}  // namespace qor::audio
