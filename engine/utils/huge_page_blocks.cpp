#include "engine/utils/huge_page_blocks.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "engine/utils/background_priority.h"
#include "engine/utils/huge_pages.h"

namespace qor::utils {

namespace {

struct KeptBlock {
  void* data = nullptr;
  std::size_t bytes = 0;
  bool atHand = false;  // on the small pages of FreshPages::AtHand
};

// A live block on pages at hand, and whether a block on huge pages has
// been kept in its place (it is freed on its release) or its own pages
// have been made huge (it is kept as a block on huge pages on its release).
struct AtHandBlock {
  void* data = nullptr;
  bool replaced = false;
  bool madeHuge = false;
};

// How many live blocks there are of a block size.
struct LiveSize {
  std::size_t bytes = 0;
  std::size_t count = 0;
};
// Block sizes whose live blocks are counted (sizes beyond are not).
constexpr std::size_t kLiveSizes = 64;

// Oldest first; the live blocks that serve a smaller buffer than their
// size, whose release names only the buffer's size; the live blocks on
// pages at hand; and the blocks on pages at hand waiting for their
// replacement, and the one being replaced.
struct KeptBlocks {
  std::mutex mutex;
  std::array<KeptBlock, kKeptHugePageBlocks> blocks;
  std::size_t count = 0;
  std::size_t bytes = 0;
  std::array<KeptBlock, kLargerBlocksOut> larger;
  std::size_t largerCount = 0;
  std::array<AtHandBlock, kAtHandBlocksOut> atHand;
  std::size_t atHandCount = 0;
  std::array<KeptBlock, kAtHandBlocksOut> replacing;
  std::size_t replacingCount = 0;
  void* preparing = nullptr;
  // The block whose pages are being made huge in place, and whether it was
  // to be freed meanwhile: it is freed once that is done.
  void* moving = nullptr;
  bool movingDropped = false;
  // The ready blocks asked for (keepBlocksReady): until readyCount blocks,
  // live or kept, serve a buffer of readyBytes' block; 0 when none are, and
  // whether one is being made. The live blocks by size (one on pages at hand
  // whose replacement is kept counts as that replacement).
  std::size_t readyBytes = 0;
  std::size_t readyCount = 0;
  bool makingReady = false;
  std::array<LiveSize, kLiveSizes> live;
  // Counts the releases of all kept blocks: a replacement or ready block
  // begun before one is not kept.
  std::size_t releases = 0;
  std::condition_variable work;
  std::condition_variable settled;

  void removeAt(std::size_t i) {
    bytes -= blocks[i].bytes;
    for (--count; i < count; ++i) blocks[i] = blocks[i + 1];
  }

  // The kept block for `wanted` bytes: the newest of that size, else the
  // smallest up to an eighth larger (the newest of those) while its size can
  // be remembered, a block on huge pages before one on pages at hand; count
  // when none.
  std::size_t fitting(std::size_t wanted) const {
    std::size_t best = count;
    for (bool atHandToo : {false, true}) {
      for (std::size_t i = count; i-- > 0;) {
        if (blocks[i].atHand && !atHandToo) continue;
        const std::size_t size = blocks[i].bytes;
        if (size == wanted) return i;
        if (size < wanted || size - wanted > wanted / 8 || largerCount == larger.size()) continue;
        if (best == count || size < blocks[best].bytes) best = i;
      }
      if (best != count) return best;
    }
    return best;
  }

  // Counts a block of `size` bytes handed out (`by` 1) or released (-1).
  void countLive(std::size_t size, int by) {
    LiveSize* free = nullptr;
    for (LiveSize& entry : live) {
      if (entry.count > 0 && entry.bytes == size) {
        entry.count += std::size_t(by);
        return;
      }
      if (entry.count == 0 && free == nullptr) free = &entry;
    }
    if (by > 0 && free != nullptr) *free = LiveSize{size, 1};
  }

  // How many blocks, live and kept, would serve a buffer of `wanted` bytes'
  // block: of its size or up to an eighth larger.
  std::size_t serving(std::size_t wanted) const {
    const auto serves = [wanted](std::size_t size) { return size >= wanted && size - wanted <= wanted / 8; };
    std::size_t found = 0;
    for (std::size_t i = 0; i < count; ++i) found += serves(blocks[i].bytes) ? 1 : 0;
    for (const LiveSize& entry : live) found += serves(entry.bytes) ? entry.count : 0;
    return found;
  }

  // Whether one more ready block is to be made: fewer serve than asked for,
  // and one more fits beside the kept ones without freeing any.
  bool readyShort(std::size_t cap) const {
    return readyCount > 0 && serving(readyBytes) < readyCount && count < kKeptHugePageBlocks &&
           bytes + readyBytes <= cap;
  }

  // The live block on pages at hand at `data`, or nullptr.
  AtHandBlock* liveAtHand(void* data) {
    for (std::size_t i = 0; i < atHandCount; ++i) {
      if (atHand[i].data == data) return &atHand[i];
    }
    return nullptr;
  }

  // Whether a replacement of `data` is asked for or being made.
  bool beingReplaced(void* data) const {
    if (preparing == data) return true;
    for (std::size_t i = 0; i < replacingCount; ++i) {
      if (replacing[i].data == data) return true;
    }
    return false;
  }

  // Whether the block at `data` may be freed now: not while its pages are
  // being made huge, which frees it once done.
  bool freeable(void* data) {
    if (data != moving) return true;
    movingDropped = true;
    return false;
  }

  // Keeps `block`, freeing the oldest ones beyond the count or the cap into
  // `freed` (room for kKeptHugePageBlocks); how many it freed.
  std::size_t keep(const KeptBlock& block, std::size_t cap, void** freed) {
    std::size_t freeing = 0;
    while (count > 0 && (count == kKeptHugePageBlocks || bytes + block.bytes > cap)) {
      if (freeable(blocks[0].data)) freed[freeing++] = blocks[0].data;
      removeAt(0);
    }
    blocks[count++] = block;
    bytes += block.bytes;
    return freeing;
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
  k.countLive(block.bytes, 1);
  if (block.bytes != bytes) k.larger[k.largerCount++] = block;
  // One that cannot be remembered goes on as a block of huge pages would.
  if (block.atHand && k.atHandCount < k.atHand.size()) k.atHand[k.atHandCount++] = AtHandBlock{block.data};
  return block.data;
}

// The live block at `data` that holds a buffer of `bytes` bytes' block
// size, forgetting it if it was handed out larger or on pages at hand;
// its bytes are 0 when it is to be freed, having been replaced.
KeptBlock liveBlock(void* data, std::size_t bytes) {
  KeptBlocks& k = kept();
  const std::lock_guard lock(k.mutex);
  for (std::size_t i = 0; i < k.largerCount; ++i) {
    if (k.larger[i].data != data) continue;
    bytes = k.larger[i].bytes;
    k.larger[i] = k.larger[--k.largerCount];
    break;
  }
  AtHandBlock* atHand = k.liveAtHand(data);
  if (atHand == nullptr || !atHand->replaced) k.countLive(bytes, -1);
  if (atHand == nullptr) return KeptBlock{data, bytes, false};
  const AtHandBlock was = *atHand;
  *atHand = k.atHand[--k.atHandCount];
  if (was.madeHuge) return KeptBlock{data, bytes, false};
  return KeptBlock{data, was.replaced ? 0 : bytes, true};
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

// A new block of `bytes` (a kept block's size), aligned to huge pages from
// their size on so that the whole ones inside are huge (the system's own
// rounding of a mapping would leave the first partly outside), asking for
// huge pages or leaving the system its choice.
void* newBlock(std::size_t bytes, FreshPages fresh) {
  void* data = nullptr;
  if (posix_memalign(&data, bytes >= kHugePageBytes ? kHugePageBytes : kSmallPageBytes, bytes) != 0) return nullptr;
  if (fresh == FreshPages::Huge) adviseHugePages(data, bytes);
  return data;
}

void freeBlocks(void* const* blocks, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) std::free(blocks[i]);
}

// Puts the replacement `fresh` in the place of the block on pages at hand
// `old`: kept, `old` is freed; live, `old` is freed on its release. `fresh`
// is freed instead where `old` is neither (the oldest kept blocks went) or
// the kept blocks were released since it was begun. Under the mutex; what
// is to be freed goes into `freed` (room for kKeptHugePageBlocks), and how
// many.
std::size_t placeReplacement(KeptBlocks& k, const KeptBlock& old, void* fresh, std::size_t releases, void** freed) {
  if (releases == k.releases) {
    for (std::size_t i = 0; i < k.count; ++i) {
      if (k.blocks[i].data != old.data || k.blocks[i].bytes != old.bytes || !k.blocks[i].atHand) continue;
      k.blocks[i] = KeptBlock{fresh, old.bytes, false};
      freed[0] = old.data;
      return 1;
    }
    if (AtHandBlock* live = k.liveAtHand(old.data)) {
      live->replaced = true;
      k.countLive(old.bytes, -1);
      return k.keep(KeptBlock{fresh, old.bytes, false}, keptHugePageBlockBytesCap(), freed);
    }
  }
  freed[0] = fresh;
  return 1;
}

// A new block of `bytes` on huge pages, each touched (so that the system
// backs it now, on this thread of background work, not on the first
// buffer's) and offered to the system like any kept block; nullptr when it
// cannot be had or offered.
void* blockWrittenThrough(std::size_t bytes) {
  void* fresh = newBlock(bytes, FreshPages::Huge);
  if (fresh == nullptr) return nullptr;
  auto* pages = static_cast<volatile unsigned char*>(fresh);
  for (std::size_t at = 0; at < bytes; at += kSmallPageBytes) pages[at] = 0;
  if (offerPages(fresh, bytes)) return fresh;
  std::free(fresh);
  return nullptr;
}

// Asks the system to move the pages of a block on pages at hand onto huge
// pages in place (copying them, a huge page at a time, so that no more is
// resident than the block and one huge page), keeping its content; false
// only where the system has no such request. A request it refuses for now
// (no huge page free, pages busy) still counts: the block keeps its content
// on the pages it has, the system may move them later as advised, and a
// block written through instead would hold a second block of its size.
bool madeHugeInPlace(void* data, std::size_t bytes) {
#if defined(__linux__)
#ifdef MADV_COLLAPSE
  constexpr int kCollapse = MADV_COLLAPSE;
#else
  constexpr int kCollapse = 25;  // the request's number, where the headers lack it
#endif
  adviseHugePages(data, bytes);
  return madvise(data, bytes, kCollapse) == 0 || errno != EINVAL;
#else
  (void)data;
  (void)bytes;
  return false;
#endif
}

// The block on pages at hand `old`, its pages made huge: kept, it is now a
// block on huge pages, offered to the system as those are (freed into
// `freed` where it cannot be, how many); live, it is kept as one on its
// release. Under the mutex.
std::size_t placeMadeHuge(KeptBlocks& k, const KeptBlock& old, void** freed) {
  for (std::size_t i = 0; i < k.count; ++i) {
    if (k.blocks[i].data != old.data || !k.blocks[i].atHand) continue;
    if (offerPages(old.data, k.blocks[i].bytes)) {
      k.blocks[i].atHand = false;
      return 0;
    }
    freed[0] = old.data;
    k.removeAt(i);
    return 1;
  }
  if (AtHandBlock* live = k.liveAtHand(old.data)) live->madeHuge = true;
  return 0;
}

// Makes the oldest waiting replacement: the block's own pages made huge in
// place, or where the system cannot, a block of the same size written
// through (both there at once for a moment). A block dropped while its
// pages move is freed once they have. Called and returns under the mutex.
void makeReplacement(KeptBlocks& k, std::unique_lock<std::mutex>& lock) {
  const KeptBlock old = k.replacing[--k.replacingCount];
  const std::size_t releases = k.releases;
  k.preparing = k.moving = old.data;
  lock.unlock();
  const bool madeHuge = madeHugeInPlace(old.data, old.bytes);
  lock.lock();
  void* freed[kKeptHugePageBlocks + 1] = {};
  std::size_t freeing = 0;
  const bool dropped = k.movingDropped;
  k.moving = nullptr;
  k.movingDropped = false;
  if (dropped) {
    freed[freeing++] = old.data;
  } else if (madeHuge) {
    freeing = placeMadeHuge(k, old, freed);
  } else {
    lock.unlock();
    void* fresh = blockWrittenThrough(old.bytes);
    lock.lock();
    if (fresh != nullptr) freeing = placeReplacement(k, old, fresh, releases, freed);
  }
  lock.unlock();
  freeBlocks(freed, freeing);
  lock.lock();
  k.preparing = nullptr;
}

// Makes one ready block of the size asked for and keeps it, or ends the
// request where none can be had (or the kept blocks were released since it
// was begun). Called and returns under the mutex.
void makeReadyBlock(KeptBlocks& k, std::unique_lock<std::mutex>& lock) {
  const std::size_t bytes = k.readyBytes;
  const std::size_t releases = k.releases;
  k.makingReady = true;
  lock.unlock();
  void* fresh = blockWrittenThrough(bytes);
  lock.lock();
  k.makingReady = false;
  if (fresh != nullptr && releases == k.releases && k.count < kKeptHugePageBlocks &&
      k.bytes + bytes <= keptHugePageBlockBytesCap()) {
    k.blocks[k.count++] = KeptBlock{fresh, bytes, false};
    k.bytes += bytes;
    return;
  }
  if (fresh == nullptr) k.readyCount = 0;
  lock.unlock();
  std::free(fresh);
  lock.lock();
}

// Makes each waiting replacement in turn, then the ready blocks asked for.
[[noreturn]] void replaceBlocks() {
  runAsBackgroundWork();
  KeptBlocks& k = kept();
  std::unique_lock lock(k.mutex);
  for (;;) {
    k.work.wait(lock, [&k] { return k.replacingCount > 0 || k.readyCount > 0; });
    if (k.replacingCount > 0) {
      makeReplacement(k, lock);
    } else if (k.readyShort(keptHugePageBlockBytesCap())) {
      makeReadyBlock(k, lock);
    } else {
      k.readyCount = 0;
    }
    if (k.replacingCount == 0 && k.readyCount == 0) k.settled.notify_all();
  }
}

// Whether the thread of background work runs (started at the first call).
bool backgroundStarted() {
  static const bool started = [] {
    try {
      std::thread(replaceBlocks).detach();
      return true;
    } catch (...) {
      return false;
    }
  }();
  return started;
}

// Asks for a replacement of the block on pages at hand `block`, under the
// mutex, unless one is asked for already; false where none will come (no
// thread to make it, or too many asked for).
bool askForReplacement(KeptBlocks& k, const KeptBlock& block) {
  if (!backgroundStarted()) return false;
  if (k.beingReplaced(block.data)) return true;
  if (k.replacingCount == k.replacing.size()) return false;
  k.replacing[k.replacingCount++] = block;
  k.work.notify_one();
  return true;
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

void* allocateLargeBuffer(std::size_t size, FreshPages fresh) noexcept {
  const std::size_t bytes = keptBlockBytes(size);
  if (bytes == 0) {
    void* data = std::malloc(size);
    if (fresh == FreshPages::Huge) adviseHugePages(data, size);
    return data;
  }
  if (void* data = takeKept(bytes)) return data;
  if (fresh == FreshPages::AtHand && bytes >= 2 * kHugePageBytes) {
    KeptBlocks& k = kept();
    const std::lock_guard lock(k.mutex);
    // Remembered, to be replaced on its release; where as many are out, the
    // block is made on huge pages.
    if (k.atHandCount < k.atHand.size()) {
      void* data = newBlock(bytes, FreshPages::AtHand);
      if (data != nullptr) {
        k.atHand[k.atHandCount++] = AtHandBlock{data};
        k.countLive(bytes, 1);
      }
      return data;
    }
  }
  void* data = newBlock(bytes, FreshPages::Huge);
  if (data != nullptr) {
    KeptBlocks& k = kept();
    const std::lock_guard lock(k.mutex);
    k.countLive(bytes, 1);
  }
  return data;
}

void releaseLargeBuffer(void* data, std::size_t size) noexcept {
  if (data == nullptr) return;
  const std::size_t bytes = keptBlockBytes(size);
  const KeptBlock block = bytes != 0 ? liveBlock(data, bytes) : KeptBlock{data, 0};
  const std::size_t cap = keptHugePageBlockBytesCap();
  // A block on pages at hand keeps them until its replacement comes (a
  // moment of background work): small pages offered to the system take
  // three times as long to write again.
  if (block.bytes == 0 || block.bytes > cap || (!block.atHand && !offerPages(data, block.bytes))) {
    std::free(data);
    return;
  }
  void* freed[kKeptHugePageBlocks] = {};
  std::size_t freeing = 0;
  {
    KeptBlocks& k = kept();
    const std::lock_guard lock(k.mutex);
    if (block.atHand && !askForReplacement(k, block) && !offerPages(data, block.bytes)) {
      freed[freeing++] = data;
    } else {
      freeing = k.keep(block, cap, freed);
    }
  }
  freeBlocks(freed, freeing);
}

void keepBlocksReady(std::size_t size, std::size_t count) noexcept {
  const std::size_t bytes = keptBlockBytes(size);
  if (bytes == 0 || count == 0) return;
  KeptBlocks& k = kept();
  const std::lock_guard lock(k.mutex);
  if (!backgroundStarted()) return;
  k.readyBytes = bytes;
  k.readyCount = std::min(count, kKeptHugePageBlocks);
  k.work.notify_one();
}

void releaseKeptHugePageBlocks() noexcept {
  KeptBlocks& k = kept();
  void* freed[kKeptHugePageBlocks] = {};
  std::size_t freeing = 0;
  {
    const std::lock_guard lock(k.mutex);
    while (k.count > 0) {
      if (k.freeable(k.blocks[0].data)) freed[freeing++] = k.blocks[0].data;
      k.removeAt(0);
    }
    k.replacingCount = 0;
    k.readyCount = 0;
    ++k.releases;
  }
  freeBlocks(freed, freeing);
}

void settleKeptHugePageBlocks() noexcept {
  KeptBlocks& k = kept();
  std::unique_lock lock(k.mutex);
  k.settled.wait(lock, [&k] {
    return k.replacingCount == 0 && k.preparing == nullptr && k.readyCount == 0 && !k.makingReady;
  });
}

std::size_t keptAtHandBlocks() noexcept {
  KeptBlocks& k = kept();
  const std::lock_guard lock(k.mutex);
  return std::size_t(std::count_if(k.blocks.begin(), k.blocks.begin() + std::ptrdiff_t(k.count),
                                   [](const KeptBlock& block) { return block.atHand; }));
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
