// Background work runs below the thread that started it, and only the
// thread that asks for it is lowered.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/utils/background_priority.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace qor::utils {
namespace {

#if defined(__linux__)
int ownNice() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); }

TEST(BackgroundPriorityTest, OnlyTheCallingThreadRunsBelowTheOthers) {
  const int before = ownNice();
  int background = before;
  std::thread worker([&background] {
    runAsBackgroundWork();
    background = ownNice();
  });
  worker.join();
  // (A host that runs below that already stays where it is.)
  EXPECT_EQ(background, std::max(before, 10));
  EXPECT_EQ(ownNice(), before);
}
#endif

}  // namespace
}  // namespace qor::utils
