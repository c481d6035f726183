// Memory for large buffers that are written whole before they are read (a
// decoded photo's pixels, the levels made from them), on huge pages where
// their size allows. A server that makes a thumbnail of each photo
// it is sent allocates such a buffer, fills it and frees it over and over;
// fresh memory from the system costs a fault and the zeroing of every page
// on first touch (a twelve-megabyte photo: thousands of small pages, or six
// huge ones cleared by the kernel), more than turning its pixels upright.
// So a few freed blocks are kept and handed to the next buffer of the same
// size, with their pages marked free for the system to take back whenever
// it needs them (a page it took comes back zeroed on its next touch; one it
// left is used as it is).
#pragma once

#include <cstddef>

namespace qor::utils {

// At most this many freed blocks, and bytes in them, are kept.
inline constexpr std::size_t kKeptHugePageBlocks = 8;
inline constexpr std::size_t kKeptHugePageBlockBytes = std::size_t{64} << 20;
// Buffers from this size on are held in blocks (smaller ones come from the
// heap, which keeps freed memory of their size itself).
inline constexpr std::size_t kMinKeptBlockBytes = std::size_t{512} << 10;
inline constexpr std::size_t kSmallPageBytes = 4096;

// The bytes of the block that holds a buffer of `size` bytes, from
// kMinKeptBlockBytes on: its size rounded up to whole huge pages where that
// adds no more than an eighth (and it spans at least two), else to whole
// small pages; 0 for a size that is allocated as it is.
std::size_t keptBlockBytes(std::size_t size) noexcept;

// A buffer of `size` bytes of unset content: a kept block of its size or a
// new one (aligned to huge pages from their size on, asking for them where
// whole ones fit), or for smaller sizes plain memory. Release it with
// releaseLargeBuffer and the same size. nullptr when the memory cannot be
// had.
void* allocateLargeBuffer(std::size_t size) noexcept;

// Frees a buffer of allocateLargeBuffer, or keeps its block for the next
// one of the same size (the oldest kept block freed when they are too
// many).
void releaseLargeBuffer(void* data, std::size_t size) noexcept;

// Frees the kept blocks (utils::releaseFreeHeap does too).
void releaseKeptHugePageBlocks() noexcept;

// How many blocks are kept now.
std::size_t keptHugePageBlocks() noexcept;

}  // namespace qor::utils
