// The C allocator keeps the memory freed inside its heap for later
// allocations instead of giving it back to the system, so a process that
// destroys a large object graph (an engine that held a large scene) keeps
// the resident size of its peak. A HeapGrowthMark, taken when such a graph
// is made, hands the free memory back after it is destroyed when the process
// grew by much meanwhile. After small lives it does nothing: giving pages
// back walks the whole heap, and they fault in again when they are reused.
#pragma once

#include <cstddef>

namespace qor::utils {

// The resident size of the process in bytes; 0 where the system does not
// say. One read of a small system file.
std::size_t residentBytes() noexcept;

// Gives the allocator's free memory back to the system, and the large
// buffers' kept blocks (huge_page_blocks.h).
void releaseFreeHeap() noexcept;

class HeapGrowthMark {
 public:
  // Growth below this leaves the heap alone.
  static constexpr std::size_t kThreshold = std::size_t{64} << 20;

  HeapGrowthMark() noexcept : resident_(residentBytes()) {}

  // Whether the process is now resident by kThreshold or more beyond the
  // mark.
  bool grown() const noexcept;

  // Releases the free heap when grown(). Called once what grew has been
  // destroyed.
  void releaseFreeHeapIfGrown() const noexcept;

 private:
  std::size_t resident_;
};

// A HeapGrowthMark taken for the life of a load, which makes and destroys
// much on its way (a document's text and parse while its blocks are read,
// the scene it replaces): when it ends having grown the process by much,
// the free heap goes back once no load has run for a while
// (idle_heap_release.h), so that the next load of a server finds it.
class HeapGrowthScope {
 public:
  HeapGrowthScope();
  ~HeapGrowthScope();
  HeapGrowthScope(const HeapGrowthScope&) = delete;
  HeapGrowthScope& operator=(const HeapGrowthScope&) = delete;

 private:
  HeapGrowthMark mark_;
};

}  // namespace qor::utils
