#include "engine/utils/background_priority.h"

#include <algorithm>
#include <cerrno>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#elif defined(__APPLE__)
#include <pthread.h>
#endif

namespace qor::utils {

namespace {
// Linux weighs a thread 10 nice steps below another at about a tenth of it:
// the engine thread preempts it on waking, and it still gets a tenth of a
// core the engine thread keeps busy. 19 is the lowest priority there is.
[[maybe_unused]] constexpr int kBelowCaller = 10;
[[maybe_unused]] constexpr int kLowestNice = 19;
}  // namespace

void runAsBackgroundWork() noexcept {
#if defined(__linux__)
  // On Linux the nice value is each thread's own, named by its thread id,
  // and a new thread starts with that of the thread that made it: the
  // caller's. A fixed level would put the work of a caller above nice 0
  // level with it, and that of a caller far below (nice -20) at a
  // thousandth of its weight, never done while the caller is busy.
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, thread);
  if (current == -1 && errno != 0) return;
  (void)::setpriority(PRIO_PROCESS, thread, std::min(current + kBelowCaller, kLowestNice));
#elif defined(__APPLE__)
  (void)pthread_set_qos_class_self_np(QOS_CLASS_UTILITY, 0);
#endif
}

}  // namespace qor::utils
