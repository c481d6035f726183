// The largest single allocation a piece of work makes, as the address
// sanitizer's allocator sees it (every allocation of the process, those of
// the libraries it calls included): for tests that a size read from a file
// sizes nothing beyond the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace qor {

inline std::atomic<std::size_t> largestAllocationSeen{0};

// The largest allocation while `work` ran; nothing without the sanitizer.
// The hooks stay installed once they are (the sanitizer cannot take them
// out again).
inline std::optional<std::size_t> largestAllocationDuring(const std::function<void()>& work) {
#if defined(__SANITIZE_ADDRESS__)
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(
                                    [](const volatile void*, std::size_t size) {
                                      std::size_t seen = largestAllocationSeen.load();
                                      while (size > seen && !largestAllocationSeen.compare_exchange_weak(seen, size)) {
                                      }
                                    },
                                    [](const volatile void*) {}) != 0;
  if (!installed) return std::nullopt;
  largestAllocationSeen = 0;
  work();
  return largestAllocationSeen.load();
#else
  work();
  return std::nullopt;
#endif
}

}  // namespace qor
