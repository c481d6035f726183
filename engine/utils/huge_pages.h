// Large transient buffers (a document's text while it is loaded or saved)
// are touched once, page by page, soon after they are allocated. Each first
// touch of a small page is a page fault, and on virtual machines a fault
// costs tens of microseconds: for a document of a hundred megabytes the
// faults alone took longer than parsing the text. Where the system offers
// transparent huge pages on request, a buffer asks for them before it is
// written, so one fault maps two megabytes.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qor::utils {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Asks for huge pages for the whole 2 MiB blocks inside [data, data + size)
// that nothing has touched yet. Only a hint: it changes no content, and does
// nothing for buffers below a few megabytes or where the system has no such
// request.
inline void adviseHugePages(void* data, std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = kHugePageBytes;
  if (data == nullptr || size < 2 * kHugePage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace qor::utils
