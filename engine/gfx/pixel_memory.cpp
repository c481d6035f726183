#include "engine/gfx/pixel_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace qor::gfx {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t pageSize() {
  static const std::size_t size = [] {
    const long s = ::sysconf(_SC_PAGESIZE);
    return s > 0 ? std::size_t(s) : std::size_t{4096};
  }();
  return size;
}

std::size_t roundUp(std::size_t v, std::size_t to) { return (v + to - 1) / to * to; }

// The mapping of `size` bytes (whole pages) that starts on a huge page's
// boundary: a mapping a huge page larger, cut at both ends.
std::uint8_t* mapAligned(std::size_t size) {
  const std::size_t mapped = size + kHugePage;
  void* at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  auto* start = static_cast<std::uint8_t*>(at);
  auto* aligned = reinterpret_cast<std::uint8_t*>(roundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
  if (aligned > start) ::munmap(start, std::size_t(aligned - start));
  const std::uint8_t* end = start + mapped;
  if (end > aligned + size) ::munmap(aligned + size, std::size_t(end - (aligned + size)));
  return aligned;
}

}  // namespace

std::uint8_t* allocatePixelMemory(std::size_t size) noexcept {
  if (size < kMappedPixelMemory) return static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
  const std::size_t pages = roundUp(size, pageSize());
  std::uint8_t* block = mapAligned(pages);
  if (block == nullptr) return nullptr;
#if defined(MADV_HUGEPAGE)
  // Only a hint: without huge pages the mapping works the same.
  (void)::madvise(block, pages, MADV_HUGEPAGE);
#endif
  return block;
}

void freePixelMemory(std::uint8_t* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (size < kMappedPixelMemory) {
    std::free(block);
    return;
  }
  ::munmap(block, roundUp(size, pageSize()));
}

}  // namespace qor::gfx
