/*
 * Compares usableCores() with the machine's core count and, on Linux, with an affinity mask that
 * is narrowed to one core and then restored.
 */
#include "engine/utils/usable_cores.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace qor::utils {
namespace {

TEST(UsableCoresTest, IsAtLeastOneAndAtMostTheMachines) {
  const int cores = usableCores();
  EXPECT_GE(cores, 1);
  // hardware_concurrency may return 0 for "unknown", which gives no upper bound to test.
  if (std::thread::hardware_concurrency() > 0) {
    EXPECT_LE(cores, int(std::thread::hardware_concurrency()));
  }
}

#if defined(__linux__)
// A thread bound to some cores counts those, not the machine's.
TEST(UsableCoresTest, FollowsTheAffinityMask) {
  // Pid 0 means the calling thread, so a thread of its own keeps the narrowed mask away from the
  // test runner, even when an assertion returns early.
  std::thread([] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(usableCores(), 1);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(allowed), &allowed), 0);
    EXPECT_EQ(usableCores(), CPU_COUNT(&allowed));
  }).join();
}
#endif

}  // namespace
}  // namespace qor::utils
