#include "engine/utils/background_priority.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#elif defined(__APPLE__)
#include <pthread.h>
#endif

namespace qor::utils {

namespace {
// Linux weighs a thread of nice 10 at about a tenth of one of nice 0: the
// engine thread preempts it on waking.
[[maybe_unused]] constexpr int kBackgroundNice = 10;
}  // namespace

void runAsBackgroundWork() noexcept {
#if defined(__linux__)
  // On Linux the nice value is each thread's own, named by its thread id.
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  const int current = ::getpriority(PRIO_PROCESS, thread);
  if (current < kBackgroundNice) (void)::setpriority(PRIO_PROCESS, thread, kBackgroundNice);
#elif defined(__APPLE__)
  (void)pthread_set_qos_class_self_np(QOS_CLASS_UTILITY, 0);
#endif
}

}  // namespace qor::utils
