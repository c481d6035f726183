#include "engine/utils/stack_room.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <cstdint>
#include <exception>
#include <limits>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace qor::utils {

namespace {

// The lowest page of a segment stays unmapped, so that a walk that runs
// past its segment faults there and writes into nothing else.
constexpr std::size_t kGuardBytes = std::size_t{64} << 10;

// The lowest address the stack the thread runs on may use: its own stack's
// until the first call asks, then a segment's while a walk runs on one.
// Each thread has its own; nothing else reads it.
thread_local const char* stackLimit = nullptr;
thread_local bool stackKnown = false;

const char* ownStackLimit() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return nullptr;
  void* low = nullptr;
  std::size_t size = 0;
  std::size_t guard = 0;
  const bool read = pthread_attr_getstack(&attributes, &low, &size) == 0 &&
                    pthread_attr_getguardsize(&attributes, &guard) == 0;
  pthread_attr_destroy(&attributes);
  return read && low != nullptr ? static_cast<const char*>(low) + guard : nullptr;
}

// The sanitizer's record of which stack a thread runs on follows the
// switches (without it, a throw on a segment looks like a jump off the
// thread's stack).
void startSwitch(void** fakeStack, const void* bottom, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#else
  (void)fakeStack, (void)bottom, (void)size;
#endif
}

void finishSwitch(void* fakeStack, const void** bottom, std::size_t* size) {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_finish_switch_fiber(fakeStack, bottom, size);
#else
  (void)fakeStack, (void)bottom, (void)size;
#endif
}

struct SegmentRun {
  FunctionRef<void()>* work = nullptr;
  ucontext_t caller{};
  ucontext_t segment{};
  std::exception_ptr failure;
  void* callerFakeStack = nullptr;
  const void* callerBottom = nullptr;
  std::size_t callerSize = 0;
};

// The first function on a segment; makecontext passes it the run's address
// in two halves. It never returns: it switches back to the caller.
void runSegment(unsigned high, unsigned low) {
  auto* run = reinterpret_cast<SegmentRun*>((static_cast<std::uintptr_t>(high) << 32) | low);
  finishSwitch(nullptr, &run->callerBottom, &run->callerSize);
  try {
    (*run->work)();
  } catch (...) {
    run->failure = std::current_exception();
  }
  startSwitch(nullptr, run->callerBottom, run->callerSize);
  swapcontext(&run->segment, &run->caller);
}

// A mapped segment, unmapped when the run is over.
class Segment {
 public:
  Segment()
      : base_(mmap(nullptr, kStackSegmentBytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0)) {
    if (base_ == MAP_FAILED) throw std::bad_alloc();
    mprotect(base_, kGuardBytes, PROT_NONE);
  }
  ~Segment() { munmap(base_, kStackSegmentBytes); }
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;

  char* low() const { return static_cast<char*>(base_); }

 private:
  void* base_;
};

}  // namespace

std::size_t stackLeft() noexcept {
  if (!stackKnown) {
    stackLimit = ownStackLimit();
    stackKnown = true;
  }
  if (stackLimit == nullptr) return std::numeric_limits<std::size_t>::max();
  const auto* here = static_cast<const char*>(__builtin_frame_address(0));
  return here > stackLimit ? static_cast<std::size_t>(here - stackLimit) : 0;
}

void runOnFreshStack(FunctionRef<void()> work) {
  stackLeft();  // the thread's own limit, found while on its own stack
  const Segment segment;
  SegmentRun run;
  run.work = &work;
  getcontext(&run.segment);
  run.segment.uc_stack.ss_sp = segment.low();
  run.segment.uc_stack.ss_size = kStackSegmentBytes;
  run.segment.uc_link = nullptr;
  const auto address = reinterpret_cast<std::uintptr_t>(&run);
  makecontext(&run.segment, reinterpret_cast<void (*)(void)>(&runSegment), 2, static_cast<unsigned>(address >> 32),
              static_cast<unsigned>(address & 0xffffffffu));
  const char* ownLimit = stackLimit;
  stackLimit = segment.low() + kGuardBytes;
  startSwitch(&run.callerFakeStack, segment.low(), kStackSegmentBytes);
  swapcontext(&run.caller, &run.segment);
  finishSwitch(run.callerFakeStack, nullptr, nullptr);
  stackLimit = ownLimit;
  if (run.failure) std::rethrow_exception(run.failure);
}

}  // namespace qor::utils

extern "C" void qorRunWithStackRoom(void (*work)(void*), void* context) {
  qor::utils::withStackRoom([&] { work(context); });
}
