// Memory for large buffers that are written whole before they are read (a
// decoded photo's pixels, the levels made from them), on huge pages where
// their size allows. A server that makes a thumbnail of each photo
// it is sent allocates such a buffer, fills it and frees it over and over;
// fresh memory from the system costs a fault and the zeroing of every page
// on first touch (a twelve-megabyte photo: thousands of small pages, or six
// huge ones cleared by the kernel), more than turning its pixels upright.
// So freed blocks are kept and handed to the next buffer of their size (or
// a little smaller: photos differ in size), with their pages marked free for
// the system to take back whenever it needs them (a page it took comes back
// zeroed on its next touch; one it left is used as it is). A large photo's
// request makes one or two such buffers (the upload, and the pixels it
// decodes to where they are not reduced as the rows come: 300 MB for a
// 48-megapixel PNG) and a server has a few in flight, so the kept bytes may
// reach two gigabytes; they still count as resident until the system takes
// them, and utils::releaseFreeHeap frees them.
//
// Fresh huge pages are not always cheap: a virtual machine's host takes
// back the memory its guest leaves free, and backs a huge page the guest
// takes from it again as it is first written, some milliseconds for each
// (110 MB: 130 to 320 ms), where small pages the guest has at hand, freed in
// smaller runs, cost it a fault each (45 ms). So a buffer that the host's
// thread waits to fill (an upload) takes a new block on the pages the
// system has at hand, and once it is released a thread of background work
// has the system move the block's pages onto huge pages in place
// (MADV_COLLAPSE: a huge page at a time, so that the block never takes
// twice its size; 126 MB in about 80 ms), in use again by then or not;
// where the system cannot, it makes a block of its size on huge pages,
// backed at once, in its place (both resident for a moment). Until then the
// released block keeps its pages, not offered to the system: small pages
// offered take three times as long to write again as huge ones, the state
// of every one of them set anew.
#pragma once

#include <cstddef>

namespace qor::utils {

// At most this many freed blocks are kept, and no more bytes in them than
// keptHugePageBlockBytesCap().
inline constexpr std::size_t kKeptHugePageBlocks = 32;
// The bytes kept at most: two gigabytes (four such requests' buffers), or
// an eighth of the machine's memory where that is less.
inline constexpr std::size_t kMostKeptHugePageBlockBytes = std::size_t{2} << 30;
// Live blocks handed out larger than asked whose sizes are remembered (when
// as many are out, a buffer takes only a block of its own size).
inline constexpr std::size_t kLargerBlocksOut = 32;
// Buffers from this size on are held in blocks (smaller ones come from the
// heap, which keeps freed memory of their size itself).
inline constexpr std::size_t kMinKeptBlockBytes = std::size_t{512} << 10;
inline constexpr std::size_t kSmallPageBytes = 4096;
// Live blocks on pages at hand that are remembered (when as many are out, a
// new block is on huge pages).
inline constexpr std::size_t kAtHandBlocksOut = 32;

// The pages a new block gets: huge pages where the system has them (the
// fewest faults, and the fastest to write again), or those the system has
// at hand for a buffer whose first writing someone waits on, replaced by a
// block on huge pages once it is released.
enum class FreshPages { Huge, AtHand };

// The bytes of the block that holds a buffer of `size` bytes, from
// kMinKeptBlockBytes on: its size rounded up to whole huge pages where that
// adds no more than an eighth (and it spans at least two), else to whole
// small pages; 0 for a size that is allocated as it is.
std::size_t keptBlockBytes(std::size_t size) noexcept;

// The bytes the kept blocks may hold together.
std::size_t keptHugePageBlockBytesCap() noexcept;

// A buffer of `size` bytes of unset content: a kept block of its size (or
// up to an eighth larger, the smallest that fits; one on huge pages before
// one on pages at hand) or a new one on `fresh` pages (aligned to huge
// pages from their size on, asking for them where whole ones fit), or for
// smaller sizes plain memory. Release it with releaseLargeBuffer and the
// same size. nullptr when the memory cannot be had.
void* allocateLargeBuffer(std::size_t size, FreshPages fresh = FreshPages::Huge) noexcept;

// Frees a buffer of allocateLargeBuffer, or keeps its block for the next
// one of its size (the oldest kept blocks freed when they are too many).
void releaseLargeBuffer(void* data, std::size_t size) noexcept;

// Releases a buffer of `size` bytes of allocateLargeBuffer: the deleter of
// a pointer that owns one.
struct LargeBufferRelease {
  std::size_t size = 0;
  void operator()(void* data) const noexcept { releaseLargeBuffer(data, size); }
};

// Asks a thread of background work to make blocks on huge pages, each
// written through, for buffers of `size` bytes until `count` blocks, live
// or kept, would serve one (kept ones within kKeptHugePageBlocks and the
// bytes' cap, evicting none): the buffers of a burst of up to `count` of
// that size then find their pages there, as later ones do. It replaces the
// request not yet met; a count of 0, or a size allocated as it is, asks for
// nothing.
void keepBlocksReady(std::size_t size, std::size_t count) noexcept;

// Frees the kept blocks (utils::releaseFreeHeap does too), and drops the
// replacements and ready blocks asked for and not yet kept.
void releaseKeptHugePageBlocks() noexcept;

// Waits until the replacements and ready blocks asked for so far are kept.
void settleKeptHugePageBlocks() noexcept;

// How many blocks are kept now, their bytes, and how many of them are on
// pages at hand.
std::size_t keptHugePageBlocks() noexcept;
std::size_t keptHugePageBlockBytes() noexcept;
std::size_t keptAtHandBlocks() noexcept;

}  // namespace qor::utils
