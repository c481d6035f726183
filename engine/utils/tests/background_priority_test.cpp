// Background work runs ten nice steps below the thread that started it (at
// most at 19), read back from /proc as the scheduler sees it, and only the
// thread that asks for it is lowered.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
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
id_t ownThread() { return static_cast<id_t>(::syscall(SYS_gettid)); }

// The nice of the calling thread as /proc tells it: the 19th field of its
// stat line, counted after the command's name in parentheses (which may hold
// spaces).
int niceInProc() {
  std::ifstream file("/proc/thread-self/stat");
  const std::string line{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::size_t at = line.rfind(')') + 2;  // field 3
  for (int field = 3; field < 19; ++field) at = line.find(' ', at) + 1;
  return std::stoi(line.substr(at));
}

struct Levels {
  bool callerSet = false;
  int callerAfter = 0;
  int background = 0;
};

// A caller at nice `caller` starts a thread that runs as background work.
Levels startedAt(int caller) {
  Levels levels;
  std::thread starter([&levels, caller] {
    if (::setpriority(PRIO_PROCESS, ownThread(), caller) != 0 || niceInProc() != caller) return;
    levels.callerSet = true;
    std::thread worker([&levels] {
      runAsBackgroundWork();
      levels.background = niceInProc();
    });
    worker.join();
    levels.callerAfter = niceInProc();
  });
  starter.join();
  return levels;
}

TEST(BackgroundPriorityTest, RunsTenStepsBelowItsCallerDownToTheLowest) {
  struct Case {
    int caller;
    int background;
  };
  // Below 0 only where the process may raise a thread's priority (root in
  // CI): there a fixed level starved the work of a caller at -20.
  const Case cases[] = {{0, 10}, {4, 14}, {9, 19}, {12, 19}, {19, 19}, {-20, -10}, {-5, 5}};
  int checked = 0;
  for (const auto& [caller, background] : cases) {
    const Levels levels = startedAt(caller);
    if (!levels.callerSet) {
      // Only a lower priority than the test's own may be refused.
      EXPECT_LT(caller, ::getpriority(PRIO_PROCESS, ownThread())) << "caller at " << caller;
      continue;
    }
    ++checked;
    EXPECT_EQ(levels.background, background) << "caller at " << caller;
    EXPECT_EQ(levels.callerAfter, caller) << "caller at " << caller;
  }
  // 19 at least may always be set.
  EXPECT_GE(checked, 1);
}
#endif

}  // namespace
}  // namespace qor::utils
