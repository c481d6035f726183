/*
 * Counts the cores in the calling thread's affinity mask on Linux, and falls back to the standard
 * library's count elsewhere or when the call fails.
 */
#include "engine/utils/usable_cores.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace qor::utils {

int usableCores() noexcept {
#if defined(__linux__)
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof(mask), &mask) == 0) return std::max(1, CPU_COUNT(&mask));
#endif
  // hardware_concurrency may return 0, hence the floor of 1.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace qor::utils
