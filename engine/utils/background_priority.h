// Threads that work for the engine thread in the background (decoding a
// large picture) run below it: on cores that they fill, the host's event
// loop (its timers, its I/O) still runs as soon as it has work, and the
// background work takes what it leaves. The work itself and how much of the
// cores it gets while the engine thread waits stay the same.
#pragma once

namespace qor::utils {

// Lowers the calling thread's scheduling priority to that of background
// work for the thread that started it: on Linux ten nice steps below the
// nice it started with (the starter's), at most to 19; once per thread.
// Nothing where the system does not allow it.
void runAsBackgroundWork() noexcept;

}  // namespace qor::utils
