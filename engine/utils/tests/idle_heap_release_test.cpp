#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/utils/idle_heap_release.h"

namespace qor::utils {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Waits up to `most` for `done`; whether it came.
template <typename Done>
bool within(std::chrono::milliseconds most, Done done) {
  const auto until = Clock::now() + most;
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A load that grew the process asks for one release, which comes once no
// load has run for the quiet time, not before; loads that did not grow it
// ask for none.
TEST(IdleHeapRelease, ReleasesOnceTheQuietTimeAfterAGrownLoad) {
  std::atomic<int> released = 0;
  std::atomic<Clock::time_point> at{};
  IdleHeapRelease release(150ms, [&] {
    at = Clock::now();
    ++released;
  });
  release.begin();
  release.end(false);
  EXPECT_FALSE(release.pending());
  release.begin();
  // The quiet time runs from within end(): from a moment before it.
  const auto ended = Clock::now();
  release.end(true);
  EXPECT_TRUE(release.pending());
  ASSERT_TRUE(within(10s, [&] { return release.releases() == 1; }));
  EXPECT_EQ(released, 1);
  EXPECT_GE(at.load() - ended, 150ms);
  EXPECT_FALSE(release.pending());
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(released, 1);
}

// Loads that follow one another keep the memory: none is released while a
// load runs, however long, and each end waits the quiet time again.
TEST(IdleHeapRelease, WaitsWhileLoadsFollowOneAnother) {
  std::atomic<int> released = 0;
  IdleHeapRelease release(100ms, [&] { ++released; });
  release.begin();
  release.end(true);
  release.begin();
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(released, 0) << "released during a load";
  EXPECT_TRUE(release.pending());
  // Loads one after another, each ending within the quiet time of the last.
  for (int load = 0; load < 8; ++load) {
    release.end(false);
    std::this_thread::sleep_for(20ms);
    release.begin();
  }
  EXPECT_EQ(released, 0) << "released between loads that followed one another";
  release.end(false);
  ASSERT_TRUE(within(10s, [&] { return release.releases() == 1; }));
  EXPECT_EQ(released, 1);
}

// Nested loads (a document's load inside another's) count as one: the
// release waits for the outer one to end.
TEST(IdleHeapRelease, WaitsForEveryLoadBegun) {
  std::atomic<int> released = 0;
  IdleHeapRelease release(50ms, [&] { ++released; });
  release.begin();
  release.begin();
  release.end(true);
  std::this_thread::sleep_for(250ms);
  EXPECT_EQ(released, 0);
  release.end(false);
  ASSERT_TRUE(within(10s, [&] { return release.releases() == 1; }));
}

// A release asked for and not yet due is dropped with its owner, which
// waits for nothing.
TEST(IdleHeapRelease, DestroyedWithAReleasePending) {
  std::atomic<int> released = 0;
  const auto before = Clock::now();
  {
    IdleHeapRelease release(1h, [&] { ++released; });
    release.begin();
    release.end(true);
  }
  EXPECT_LT(Clock::now() - before, 30s);
  EXPECT_EQ(released, 0);
}

}  // namespace
}  // namespace qor::utils
