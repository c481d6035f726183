#include "engine/audio/mix_worker.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace qor::audio {

namespace {

// Long enough to cover the gap between two periods of an offline mix and
// the difference between the two sides' shares of a period. The helper
// spins for the next job only while jobs come closer than this; between
// the 10 ms periods of a playing device it sleeps at once.
constexpr auto kSpinTime = std::chrono::microseconds(2000);

// A hint to the processor that this is a wait loop; no system call.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

MixWorker::~MixWorker() {
  if (!thread_.joinable()) return;
  stop_.store(true);
  signal(wake_, helperSleeping_);
  thread_.join();
}

bool MixWorker::ensureThread() {
  if (thread_.joinable()) return true;
  if (unavailable_ || std::thread::hardware_concurrency() < 2) {
    unavailable_ = true;
    return false;
  }
  try {
    thread_ = std::thread([this] { loop(); });
  } catch (const std::system_error&) {
    unavailable_ = true;
  }
  return thread_.joinable();
}

template <typename Ready>
void MixWorker::await(std::condition_variable& wake, bool& sleeping, bool spin, Ready ready) {
  const auto until = std::chrono::steady_clock::now() + (spin ? kSpinTime : std::chrono::microseconds(0));
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= until) {
      std::unique_lock lock(mutex_);
      sleeping = true;
      wake.wait(lock, ready);
      sleeping = false;
      return;
    }
    // A thread that waits on the processor holds it: when other threads
    // want it too (the other side of the job among them, on a busy
    // machine), they get it first.
    std::this_thread::yield();
    for (int i = 0; i < 16; ++i) cpuRelax();
  }
}

void MixWorker::signal(std::condition_variable& wake, const bool& sleeping) {
  // The flag is read under the lock that the sleeper holds from setting it
  // until it waits, so a sleeper is either seen here or sees the change.
  bool asleep = false;
  {
    std::lock_guard lock(mutex_);
    asleep = sleeping;
  }
  if (asleep) wake.notify_all();
}

namespace {

// A job's state in one word: its ticket times four plus its phase, so that
// a phase is only ever changed for the job it belongs to.
enum : std::uint64_t { kPosted = 0, kTaken = 1, kWithdrawn = 2, kPhases = 4 };

}  // namespace

void MixWorker::loop() {
  std::uint64_t seen = 0;
  while (true) {
    await(wake_, helperSleeping_, backToBack_.load(),
          [&] { return stop_.load() || jobState_.load() / kPhases != seen; });
    if (stop_.load()) return;
    std::uint64_t state = jobState_.load();
    seen = state / kPhases;
    // The caller withdraws a job that it finished alone before the helper
    // came: then the job is not the helper's to run.
    if (state % kPhases != kPosted || !jobState_.compare_exchange_strong(state, seen * kPhases + kTaken)) continue;
    std::exception_ptr failure;
    try {
      (*job_)();
    } catch (...) {
      failure = std::current_exception();
    }
    failure_ = failure;
    done_.store(seen);
    signal(finished_, callerSleeping_);
  }
}

void MixWorker::run(const std::function<void()>& job) {
  if (!ensureThread()) return job();
  job_ = &job;
  const auto now = std::chrono::steady_clock::now();
  backToBack_.store(now - lastPost_ < kSpinTime);
  lastPost_ = now;
  const std::uint64_t ticket = jobState_.load() / kPhases + 1;
  jobState_.store(ticket * kPhases + kPosted);
  signal(wake_, helperSleeping_);
  std::exception_ptr own;
  try {
    job();
  } catch (...) {
    own = std::current_exception();
  }
  // A helper that has not taken the job by now (on a busy machine it may
  // not have had a processor) is not waited for: the caller's share was
  // all of it.
  std::uint64_t posted = ticket * kPhases + kPosted;
  const bool helped = !jobState_.compare_exchange_strong(posted, ticket * kPhases + kWithdrawn);
  if (helped) await(finished_, callerSleeping_, true, [&] { return done_.load() == ticket; });
  job_ = nullptr;
  if (own) std::rethrow_exception(own);
  if (helped && failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace qor::audio
