#include "engine/utils/huge_page_blocks.h"

#include <array>
#include <cstdlib>
#include <mutex>

#include "engine/utils/huge_pages.h"

namespace qor::utils {

namespace {

struct KeptBlock {
  void* data = nullptr;
  std::size_t bytes = 0;
};

// Oldest first.
struct KeptBlocks {
  std::mutex mutex;
  std::array<KeptBlock, kKeptHugePageBlocks> blocks;
  std::size_t count = 0;
  std::size_t bytes = 0;

  void removeAt(std::size_t i) {
    bytes -= blocks[i].bytes;
    for (--count; i < count; ++i) blocks[i] = blocks[i + 1];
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
  for (std::size_t i = k.count; i-- > 0;) {
    if (k.blocks[i].bytes != bytes) continue;
    void* data = k.blocks[i].data;
    k.removeAt(i);
    return data;
  }
  return nullptr;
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
  const std::size_t bytes = keptBlockBytes(size);
  if (bytes == 0 || bytes > kKeptHugePageBlockBytes || !offerPages(data, bytes)) {
    std::free(data);
    return;
  }
  void* freed[kKeptHugePageBlocks] = {};
  std::size_t freeing = 0;
  {
    KeptBlocks& k = kept();
    const std::lock_guard lock(k.mutex);
    while (k.count > 0 && (k.count == kKeptHugePageBlocks || k.bytes + bytes > kKeptHugePageBlockBytes)) {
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

}  // namespace qor::utils
