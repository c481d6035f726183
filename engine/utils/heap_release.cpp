#include "engine/utils/heap_release.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/utils/huge_page_blocks.h"
#include "engine/utils/idle_heap_release.h"

namespace qor::utils {

std::size_t residentBytes() noexcept {
  // "size resident shared text lib data dt", in pages.
  const int file = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  char text[128];
  const ssize_t length = ::read(file, text, sizeof text);
  ::close(file);
  if (length <= 0) return 0;
  const char* end = text + length;
  const char* at = text;
  while (at < end && *at != ' ') ++at;
  std::size_t pages = 0;
  if (at == end || std::from_chars(at + 1, end, pages).ec != std::errc{}) return 0;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  return pageSize > 0 ? pages * static_cast<std::size_t>(pageSize) : 0;
}

// Under AddressSanitizer the sanitizer's allocator serves every allocation:
// glibc's arenas hold nothing to give back, and trimming them from a
// thread of a host that preloads the sanitizer can fault.
void releaseFreeHeap() noexcept {
  releaseKeptHugePageBlocks();
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  (void)malloc_trim(0);
#endif
}

bool HeapGrowthMark::grown() const noexcept {
  return resident_ != 0 && residentBytes() >= resident_ + kThreshold;
}

void HeapGrowthMark::releaseFreeHeapIfGrown() const noexcept {
  if (grown()) releaseFreeHeap();
}

HeapGrowthScope::HeapGrowthScope() { idleHeapRelease().begin(); }

HeapGrowthScope::~HeapGrowthScope() { idleHeapRelease().end(mark_.grown()); }

}  // namespace qor::utils
