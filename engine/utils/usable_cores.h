// How many cores the process may run on. std::thread::hardware_concurrency
// counts the machine's cores, also when the process is bound to a few of
// them (taskset, a container's cpuset); threads sized by it outnumber the
// cores they share.
#pragma once

namespace qor::utils {

// The cores the calling thread may be scheduled on (its affinity mask),
// at least 1; the machine's count where the system does not say.
int usableCores() noexcept;

}  // namespace qor::utils
