#include "engine/utils/huge_page_blocks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

#include "engine/utils/huge_pages.h"

namespace qor::utils {

namespace {

struct KeptBlock {
  void* data = nullptr;
  std::size_t bytes = 0;
};

// Oldest first; and the live blocks that serve a smaller buffer than their
// size, whose release names only the buffer's size.
struct KeptBlocks {
  std::mutex mutex;
  std::array<KeptBlock, kKeptHugePageBlocks> blocks;
  std::size_t count = 0;
  std::size_t bytes = 0;
  std::array<KeptBlock, kLargerBlocksOut> larger;
  std::size_t largerCount = 0;

  void removeAt(std::size_t i) {
    bytes -= blocks[i].bytes;
    for (--count; i < count; ++i) blocks[i] = blocks[i + 1];
  }

  // The kept block for `wanted` bytes: the newest of that size, else the
  // smallest up to an eighth larger (the newest of those) while its size can
  // be remembered; count when none.
  std::size_t fitting(std::size_t wanted) const {
    std::size_t best = count;
    for (std::size_t i = count; i-- > 0;) {
      const std::size_t size = blocks[i].bytes;
      if (size == wanted) return i;
      if (size < wanted || size - wanted > wanted / 8 || largerCount == larger.size()) continue;
      if (best == count || size < blocks[best].bytes) best = i;
    }
    return best;
  }
};

// Never destroyed: buffers may be released by threads that outlive static
// destruction.
KeptBlocks& kept() {
  static auto* blocks = new KeptBlocks();
  return *blocks;
}

void* takeKept(std::size_t bytes) {
  KeptBlocks& k = kept();
  const std::lock_guard lock(k.mutex);
  // The newest first: its pages are the likeliest still to be there.
  const std::size_t i = k.fitting(bytes);
  if (i == k.count) return nullptr;
  const KeptBlock block = k.blocks[i];
  k.removeAt(i);
  if (block.bytes != bytes) k.larger[k.largerCount++] = block;
  return block.data;
}

// The bytes of the live block at `data` that holds a buffer of `bytes`
// bytes' block size, forgetting it if it was handed out larger.
std::size_t liveBlockBytes(void* data, std::size_t bytes) {
  KeptBlocks& k = kept();
  const std::lock_guard lock(k.mutex);
  for (std::size_t i = 0; i < k.largerCount; ++i) {
    if (k.larger[i].data != data) continue;
    bytes = k.larger[i].bytes;
    k.larger[i] = k.larger[--k.largerCount];
    break;
  }
  return bytes;
}

std::size_t physicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return std::size_t(pages) * std::size_t(pageSize);
}

// Tells the system the block's pages may go; false where it cannot be told,
// when the block is freed at once instead.
bool offerPages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_FREE)
  return madvise(data, bytes, MADV_FREE) == 0;
#else
  (void)data;
  (void)bytes;
  return false;
#endif
}

}  // namespace

std::size_t keptHugePageBlockBytesCap() noexcept {
  static const std::size_t cap = [] {
    const std::size_t memory = physicalMemoryBytes();
    return memory == 0 ? kMostKeptHugePageBlockBytes : std::min(kMostKeptHugePageBlockBytes, memory / 8);
  }();
  return cap;
}

std::size_t keptBlockBytes(std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_FREE)
  if (size < kMinKeptBlockBytes || size > std::size_t(-1) - kHugePageBytes) return 0;
  const auto roundUp = [size](std::size_t unit) { return (size + unit - 1) & ~(unit - 1); };
  const std::size_t huge = roundUp(kHugePageBytes);
  if (size >= 2 * kHugePageBytes && huge - size <= size / 8) return huge;
  return roundUp(kSmallPageBytes);
#else
  (void)size;
  return 0;
#endif
}

void* allocateLargeBuffer(std::size_t size) noexcept {
  const std::size_t bytes = keptBlockBytes(size);
  if (bytes == 0) {
    void* data = std::malloc(size);
    adviseHugePages(data, size);
    return data;
  }
  if (void* data = takeKept(bytes)) return data;
  // Aligned to huge pages from a huge page's size on, so that the whole ones
  // inside are huge (the system's own rounding of a mapping would leave the
  // first partly outside).
  void* data = nullptr;
  if (posix_memalign(&data, bytes >= kHugePageBytes ? kHugePageBytes : kSmallPageBytes, bytes) != 0) return nullptr;
  adviseHugePages(data, bytes);
  return data;
}

void releaseLargeBuffer(void* data, std::size_t size) noexcept {
  if (data == nullptr) return;
  std::size_t bytes = keptBlockBytes(size);
  if (bytes != 0) bytes = liveBlockBytes(data, bytes);
  const std::size_t cap = keptHugePageBlockBytesCap();
  if (bytes == 0 || bytes > cap || !offerPages(data, bytes)) {
    std::free(data);
    return;
  }
  void* freed[kKeptHugePageBlocks] = {};
  std::size_t freeing = 0;
  {
    KeptBlocks& k = kept();
    const std::lock_guard lock(k.mutex);
    while (k.count > 0 && (k.count == kKeptHugePageBlocks || k.bytes + bytes > cap)) {
      freed[freeing++] = k.blocks[0].data;
      k.removeAt(0);
    }
    k.blocks[k.count++] = KeptBlock{data, bytes};
    k.bytes += bytes;
  }
  for (std::size_t i = 0; i < freeing; ++i) std::free(freed[i]);
}

void releaseKeptHugePageBlocks() noexcept {
  KeptBlocks& k = kept();
  void* freed[kKeptHugePageBlocks] = {};
  std::size_t freeing = 0;
  {
    const std::lock_guard lock(k.mutex);
    while (k.count > 0) {
      freed[freeing++] = k.blocks[0].data;
      k.removeAt(0);
    }
  }
  for (std::size_t i = 0; i < freeing; ++i) std::free(freed[i]);
}

std::size_t keptHugePageBlocks() noexcept {
  KeptBlocks& k = kept();
  const std::lock_guard lock(k.mutex);
  return k.count;
}

std::size_t keptHugePageBlockBytes() noexcept {
  KeptBlocks& k = kept();
  const std::lock_guard lock(k.mutex);
  return k.bytes;
}

}  // namespace qor::utils
