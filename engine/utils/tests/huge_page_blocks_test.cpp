#include "engine/utils/huge_page_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/utils/heap_release.h"
#include "engine/utils/huge_pages.h"

namespace qor::utils {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// A decoded 1512 x 2016 photo's pixels.
constexpr std::size_t kPhoto = std::size_t{1512} * 2016 * 4;

bool alignedToHugePages(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % kHugePageBytes == 0; }

// An upload's size: a 48-megapixel PNG's is 110 MB, but a few huge pages
// show the same.
constexpr std::size_t kUpload = 24 * kMiB;

// Whether the system gives huge pages only where they are asked for.
bool hugePagesOnRequest() {
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(enabled, modes);
  return modes.find("[madvise]") != std::string::npos;
}

// What /proc/self/smaps says of the mapping that holds `p`: its bytes on
// huge pages, whether it asks for them (madvise), and whether the system
// would give them to it at all (a process may have them refused, whatever
// it asks).
struct MappingPages {
  std::size_t hugeBytes = 0;
  bool asksForHuge = false;
  bool eligible = false;
};

MappingPages mappingAround(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  bool inside = false;
  MappingPages found;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (fields >> std::hex >> begin >> dash >> end && dash == '-' && line.find(' ') > line.find('-')) {
      if (inside) break;
      inside = begin <= at && at < end;
      continue;
    }
    if (!inside) continue;
    if (line.rfind("AnonHugePages:", 0) == 0) found.hugeBytes = std::stoull(line.substr(14)) * 1024;
    if (line.rfind("THPeligible:", 0) == 0) found.eligible = std::stoi(line.substr(12)) == 1;
    if (line.rfind("VmFlags:", 0) == 0) found.asksForHuge = (line + " ").find(" hg ") != std::string::npos;
  }
  return found;
}

std::size_t hugePageBytesAround(const void* p) { return mappingAround(p).hugeBytes; }

// The system's counts, from /proc/vmstat, of the huge pages it could not
// give where they were asked for, and of the pages offered to it that it
// took back or split: while their sum stays the same, every huge page
// asked for in the meantime was given and kept. They count every process,
// so another's shortfall moves them too.
std::uint64_t hugePagesDeniedOrTaken() {
  std::ifstream vmstat("/proc/vmstat");
  std::uint64_t sum = 0;
  for (std::string line; std::getline(vmstat, line);) {
    std::istringstream fields(line);
    std::string name;
    std::uint64_t value = 0;
    fields >> name >> value;
    if (name == "thp_fault_fallback" || name == "pglazyfreed" || name == "thp_split_pmd") sum += value;
  }
  return sum;
}

// The system's counts, from /proc/vmstat, of the huge pages it made from
// small ones (a block made huge in place among them) and of those it could
// not make: a block's move onto huge pages has certainly found its huge
// pages only where the first grew and the second did not (other processes
// move them too, and a move the system turns down for a busy page counts in
// neither).
struct HugePageMoves {
  std::uint64_t made = 0, failed = 0;
};
HugePageMoves hugePageMoves() {
  std::ifstream vmstat("/proc/vmstat");
  HugePageMoves moves;
  for (std::string line; std::getline(vmstat, line);) {
    std::istringstream fields(line);
    std::string name;
    std::uint64_t value = 0;
    fields >> name >> value;
    if (name == "thp_collapse_alloc") moves.made = value;
    if (name == "thp_collapse_alloc_failed") moves.failed = value;
  }
  return moves;
}

#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MADV_FREE)

TEST(HugePageBlocksTest, BlockSizesRoundUpToHugePagesOnlyWhereLittleIsAdded) {
  const struct {
    std::size_t size, block;
  } cases[] = {
      {0, 0},
      {kMinKeptBlockBytes - 1, 0},                   // from the heap
      {kMinKeptBlockBytes, kMinKeptBlockBytes},      // whole small pages already
      {378 * 504 * 4, 765952},                       // a mipmap level: to small pages
      {4 * kMiB - 1, 4 * kMiB},                      // spans less than two huge pages
      {4 * kMiB, 4 * kMiB},                          // whole huge pages already
      {kPhoto, 12 * kMiB},                           // 11.6 MiB: rounding adds 3 %
      {4 * kMiB + kMiB + 1, 5 * kMiB + 4096},        // a fifth more as huge pages
      {7 * kMiB + kMiB / 2, 8 * kMiB},               // an eighth at most
      {std::size_t(-1), 0},                          // no overflow in the rounding
  };
  for (const auto& c : cases) EXPECT_EQ(keptBlockBytes(c.size), c.block) << c.size;
}

// A released photo's block is what the next photo of its size gets: aligned
// to huge pages, writable as a whole, and not given to another size.
TEST(HugePageBlocksTest, AReleasedBlockServesTheNextBufferOfItsSize) {
  releaseKeptHugePageBlocks();
  void* first = allocateLargeBuffer(kPhoto);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(alignedToHugePages(first));
  std::memset(first, 0x5A, kPhoto);
  releaseLargeBuffer(first, kPhoto);
  EXPECT_EQ(keptHugePageBlocks(), 1u);

  void* other = allocateLargeBuffer(16 * kMiB);
  EXPECT_NE(other, first);
  EXPECT_EQ(keptHugePageBlocks(), 1u);
  releaseLargeBuffer(other, 16 * kMiB);

  void* again = allocateLargeBuffer(kPhoto);
  EXPECT_EQ(again, first);
  // Its pages may have been taken back meanwhile: what is written is there.
  std::memset(again, 0x3C, kPhoto);
  EXPECT_EQ(static_cast<unsigned char*>(again)[kPhoto - 1], 0x3C);
  releaseLargeBuffer(again, kPhoto);
  // The photo's block and the other size's.
  EXPECT_EQ(keptHugePageBlocks(), 2u);
  // Handing the allocator's free memory back frees the kept blocks too.
  releaseFreeHeap();
  EXPECT_EQ(keptHugePageBlocks(), 0u);
}

// No more than the few blocks are kept, nor more bytes (the oldest go
// first), and sizes that the heap serves are never kept.
TEST(HugePageBlocksTest, KeepsAFewBlocksTheNewestFirst) {
  releaseKeptHugePageBlocks();
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < kKeptHugePageBlocks + 2; ++i) blocks.push_back(allocateLargeBuffer(4 * kMiB));
  for (void* b : blocks) releaseLargeBuffer(b, 4 * kMiB);
  EXPECT_EQ(keptHugePageBlocks(), kKeptHugePageBlocks);
  // The newest comes back first.
  void* newest = allocateLargeBuffer(4 * kMiB);
  EXPECT_EQ(newest, blocks.back());
  releaseLargeBuffer(newest, 4 * kMiB);

  void* small = allocateLargeBuffer(kMinKeptBlockBytes - 1);
  ASSERT_NE(small, nullptr);
  releaseLargeBuffer(small, kMinKeptBlockBytes - 1);
  EXPECT_EQ(keptHugePageBlocks(), kKeptHugePageBlocks);

  // 12 MiB photos: as many as may be kept.
  releaseKeptHugePageBlocks();
  blocks.clear();
  for (std::size_t i = 0; i < kKeptHugePageBlocks + 1; ++i) blocks.push_back(allocateLargeBuffer(kPhoto));
  for (void* b : blocks) releaseLargeBuffer(b, kPhoto);
  EXPECT_EQ(keptHugePageBlocks(), std::min(kKeptHugePageBlocks, keptHugePageBlockBytesCap() / (12 * kMiB)));
  releaseKeptHugePageBlocks();
}

// The kept bytes stay within the cap, which holds a large photo's buffers
// (its upload, its joined data and its inflated rows, some 370 MB for 48
// megapixels) where the machine has the memory; the oldest blocks go first,
// and one larger than the cap is never kept. The blocks are never touched,
// so they take no memory.
TEST(HugePageBlocksTest, KeptBytesStayWithinTheCap) {
  releaseKeptHugePageBlocks();
  const std::size_t cap = keptHugePageBlockBytesCap();
  EXPECT_LE(cap, kMostKeptHugePageBlockBytes);
  EXPECT_GE(cap, std::min<std::size_t>(kMostKeptHugePageBlockBytes, 370 * kMiB));
  // Three are more than the cap, two less.
  const std::size_t size = ((cap / 3 + kHugePageBytes - 1) & ~(kHugePageBytes - 1)) + kHugePageBytes;
  std::vector<void*> blocks;
  for (int i = 0; i < 3; ++i) blocks.push_back(allocateLargeBuffer(size));
  for (void* b : blocks) releaseLargeBuffer(b, size);
  EXPECT_EQ(keptHugePageBlocks(), 2u);
  EXPECT_EQ(keptHugePageBlockBytes(), 2 * size);
  // The first went.
  void* a = allocateLargeBuffer(size);
  void* b = allocateLargeBuffer(size);
  EXPECT_EQ(a, blocks[2]);
  EXPECT_EQ(b, blocks[1]);
  releaseLargeBuffer(a, size);
  releaseLargeBuffer(b, size);

  const std::size_t huge = cap + kHugePageBytes;
  void* tooLarge = allocateLargeBuffer(huge);
  ASSERT_NE(tooLarge, nullptr);
  releaseLargeBuffer(tooLarge, huge);
  EXPECT_EQ(keptHugePageBlocks(), 2u);
  EXPECT_EQ(keptHugePageBlockBytes(), 2 * size);
  releaseFreeHeap();
  EXPECT_EQ(keptHugePageBlocks(), 0u);
  EXPECT_EQ(keptHugePageBlockBytes(), 0u);
}

// A kept block serves a buffer up to an eighth smaller than itself, the
// smallest such block first, and comes back whole when that buffer is
// released under its own size; further off, a new block is made.
TEST(HugePageBlocksTest, AKeptBlockALittleLargerServes) {
  // Below two huge pages blocks are whole small pages, so sizes step finely.
  constexpr std::size_t kBlock = 3 * kMiB;
  const struct {
    std::size_t size;
    bool served;
  } cases[] = {
      {kBlock, true},
      {kBlock - 4096, true},
      {kBlock * 8 / 9 + 4096, true},   // an eighth of it is just what it lacks
      {kBlock * 8 / 9 - 4096, false},  // more
      {kBlock + 4096, false},          // a smaller block never serves
  };
  for (const auto& c : cases) {
    releaseKeptHugePageBlocks();
    void* block = allocateLargeBuffer(kBlock);
    ASSERT_NE(block, nullptr);
    releaseLargeBuffer(block, kBlock);
    void* buffer = allocateLargeBuffer(c.size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer == block, c.served) << c.size;
    std::memset(buffer, 0x77, c.size);
    releaseLargeBuffer(buffer, c.size);
    // Both kept where a new one was made; the whole block either way.
    EXPECT_EQ(keptHugePageBlockBytes(), c.served ? kBlock : kBlock + keptBlockBytes(c.size)) << c.size;
    if (c.served) {
      EXPECT_EQ(allocateLargeBuffer(kBlock), block) << c.size;
      releaseLargeBuffer(block, kBlock);
    }
  }

  // The best fitting of two.
  releaseKeptHugePageBlocks();
  void* larger = allocateLargeBuffer(kBlock);
  void* smaller = allocateLargeBuffer(kBlock - 64 * 1024);
  releaseLargeBuffer(smaller, kBlock - 64 * 1024);
  releaseLargeBuffer(larger, kBlock);
  void* fitted = allocateLargeBuffer(kBlock - 128 * 1024);
  EXPECT_EQ(fitted, smaller);
  releaseLargeBuffer(fitted, kBlock - 128 * 1024);

  // While as many larger blocks are out as are remembered, only a block of
  // the buffer's own size serves.
  releaseKeptHugePageBlocks();
  std::vector<void*> out;
  for (std::size_t i = 0; i < kLargerBlocksOut; ++i) out.push_back(allocateLargeBuffer(kBlock));
  for (void* b : out) releaseLargeBuffer(b, kBlock);
  for (void*& b : out) b = allocateLargeBuffer(kBlock - 4096);
  void* spare = allocateLargeBuffer(kBlock);
  releaseLargeBuffer(spare, kBlock);
  void* fresh = allocateLargeBuffer(kBlock - 4096);
  EXPECT_NE(fresh, spare);
  releaseLargeBuffer(fresh, kBlock - 4096);
  for (void* b : out) releaseLargeBuffer(b, kBlock - 4096);
  // Released last, the larger blocks are what is kept, each whole.
  static_assert(kLargerBlocksOut >= kKeptHugePageBlocks);
  EXPECT_EQ(keptHugePageBlocks(), kKeptHugePageBlocks);
  EXPECT_EQ(keptHugePageBlockBytes(), kKeptHugePageBlocks * kBlock);
  releaseKeptHugePageBlocks();
}

// A block below a huge page's size is aligned to small pages and kept too.
TEST(HugePageBlocksTest, AMipmapLevelsBlockIsKept) {
  releaseKeptHugePageBlocks();
  constexpr std::size_t kLevel = 378 * 504 * 4;
  void* level = allocateLargeBuffer(kLevel);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(level) % kSmallPageBytes, 0u);
  std::memset(level, 0x11, kLevel);
  releaseLargeBuffer(level, kLevel);
  EXPECT_EQ(keptHugePageBlocks(), 1u);
  EXPECT_EQ(allocateLargeBuffer(kLevel), level);
  releaseLargeBuffer(level, kLevel);
  releaseKeptHugePageBlocks();
}

// Buffers taken and released by several threads at once: each one's
// content stays its own.
TEST(HugePageBlocksTest, ThreadsShareTheKeptBlocks) {
  releaseKeptHugePageBlocks();
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 25; ++i) {
        auto* p = static_cast<unsigned char*>(allocateLargeBuffer(kPhoto));
        if (p == nullptr) {
          ++wrong[t];
          continue;
        }
        const auto mark = static_cast<unsigned char>(t * 32 + i);
        for (std::size_t at = 0; at < kPhoto; at += 4096) p[at] = mark;
        std::this_thread::yield();
        for (std::size_t at = 0; at < kPhoto; at += 4096) wrong[t] += p[at] != mark;
        releaseLargeBuffer(p, kPhoto);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  EXPECT_LE(keptHugePageBlocks(), kKeptHugePageBlocks);
  releaseKeptHugePageBlocks();
}

// A new block for a buffer whose writing someone waits on is on the small
// pages the system has at hand; released, it is kept, and its own pages are
// made huge in place (no second block of its size is made), so that the
// next such buffer gets the same block on huge pages; released again, there
// is nothing to replace.
TEST(HugePageBlocksTest, ABlockOnPagesAtHandIsMadeHugeInPlaceOnceReleased) {
  releaseKeptHugePageBlocks();
  auto* upload = static_cast<unsigned char*>(allocateLargeBuffer(kUpload, FreshPages::AtHand));
  ASSERT_NE(upload, nullptr);
  EXPECT_TRUE(alignedToHugePages(upload));
  std::memset(upload, 0x5A, kUpload);
  if (hugePagesOnRequest()) {
    EXPECT_EQ(hugePageBytesAround(upload), 0u);
  }
  const std::uint64_t shortfall = hugePagesDeniedOrTaken();
  const HugePageMoves movesBefore = hugePageMoves();
  releaseLargeBuffer(upload, kUpload);
  EXPECT_EQ(keptHugePageBlocks(), 1u);
  settleKeptHugePageBlocks();
  EXPECT_EQ(keptHugePageBlocks(), 1u);
  EXPECT_EQ(keptAtHandBlocks(), 0u);
  EXPECT_EQ(keptHugePageBlockBytes(), kUpload);

  auto* next = static_cast<unsigned char*>(allocateLargeBuffer(kUpload, FreshPages::AtHand));
  EXPECT_EQ(next, upload);
  ASSERT_NE(next, nullptr);
  const HugePageMoves movesAfter = hugePageMoves();
  if (mappingAround(next).eligible && hugePagesDeniedOrTaken() == shortfall && movesAfter.made > movesBefore.made &&
      movesAfter.failed == movesBefore.failed) {
    EXPECT_GT(hugePageBytesAround(next), 0u);
  }
  std::memset(next, 0x3C, kUpload);
  EXPECT_EQ(next[kUpload - 1], 0x3C);
  releaseLargeBuffer(next, kUpload);
  settleKeptHugePageBlocks();
  EXPECT_EQ(keptHugePageBlocks(), 1u);
  EXPECT_EQ(keptAtHandBlocks(), 0u);
  EXPECT_EQ(allocateLargeBuffer(kUpload, FreshPages::AtHand), next);
  releaseLargeBuffer(next, kUpload);
  releaseKeptHugePageBlocks();
}

// A block on pages at hand taken again as soon as it is released has its
// pages made huge while it is written: what is written stays, and released
// again it is kept as a block on huge pages, the only one.
TEST(HugePageBlocksTest, ABlockTakenAgainKeepsWhatIsWrittenWhileItsPagesAreMadeHuge) {
  for (int round = 0; round < 4; ++round) {
    releaseKeptHugePageBlocks();
    auto* upload = static_cast<unsigned char*>(allocateLargeBuffer(kUpload, FreshPages::AtHand));
    ASSERT_NE(upload, nullptr);
    std::memset(upload, 0x11, kUpload);
    releaseLargeBuffer(upload, kUpload);
    if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(round));
    auto* again = static_cast<unsigned char*>(allocateLargeBuffer(kUpload, FreshPages::AtHand));
    ASSERT_EQ(again, upload) << round;
    for (std::size_t at = 0; at < kUpload; at += 4096) again[at] = static_cast<unsigned char>(at / 4096 + round);
    settleKeptHugePageBlocks();
    std::size_t wrong = 0;
    for (std::size_t at = 0; at < kUpload; at += 4096) wrong += again[at] != static_cast<unsigned char>(at / 4096 + round);
    EXPECT_EQ(wrong, 0u) << round;
    releaseLargeBuffer(again, kUpload);
    settleKeptHugePageBlocks();
    EXPECT_EQ(keptHugePageBlocks(), 1u) << round;
    EXPECT_EQ(keptAtHandBlocks(), 0u) << round;
  }
  releaseKeptHugePageBlocks();
}

// A block on huge pages serves before a newer one of its size on pages at
// hand (whose replacement, on huge pages, may have taken its place).
TEST(HugePageBlocksTest, AKeptBlockOnHugePagesServesFirst) {
  releaseKeptHugePageBlocks();
  void* huge = allocateLargeBuffer(kUpload);
  void* atHand = allocateLargeBuffer(kUpload, FreshPages::AtHand);
  ASSERT_NE(huge, nullptr);
  ASSERT_NE(atHand, nullptr);
  releaseLargeBuffer(huge, kUpload);
  releaseLargeBuffer(atHand, kUpload);
  void* served = allocateLargeBuffer(kUpload, FreshPages::AtHand);
  EXPECT_NE(served, atHand);
  releaseLargeBuffer(served, kUpload);
  settleKeptHugePageBlocks();
  EXPECT_EQ(keptHugePageBlocks(), 2u);
  EXPECT_EQ(keptAtHandBlocks(), 0u);
  releaseKeptHugePageBlocks();
}

// However the replacements fall between the uses of the blocks, a few
// uploads in flight, released and made again, leave as many blocks kept as
// were in flight, all on huge pages: a block on pages at hand taken again
// before its replacement is kept is freed on its next release.
TEST(HugePageBlocksTest, ReplacementsKeepAsManyBlocksAsWereInFlight) {
  for (const std::size_t inFlight : {1, 2, 4}) {
    for (int round = 0; round < 8; ++round) {
      releaseKeptHugePageBlocks();
      std::vector<unsigned char*> uploads;
      for (int burst = 0; burst < 3; ++burst) {
        for (std::size_t i = 0; i < inFlight; ++i) {
          uploads.push_back(static_cast<unsigned char*>(allocateLargeBuffer(kUpload, FreshPages::AtHand)));
          ASSERT_NE(uploads.back(), nullptr);
          std::memset(uploads.back(), int(i), kUpload);
        }
        for (std::size_t i = 0; i < inFlight; ++i) {
          EXPECT_EQ(uploads[i][kUpload / 2], i);
          releaseLargeBuffer(uploads[i], kUpload);
        }
        uploads.clear();
        if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(round));
      }
      settleKeptHugePageBlocks();
      EXPECT_EQ(keptHugePageBlocks(), inFlight) << inFlight << " round " << round;
      EXPECT_EQ(keptAtHandBlocks(), 0u) << inFlight << " round " << round;
    }
  }
  releaseKeptHugePageBlocks();
}

// Freeing the kept blocks drops the replacements asked for: none is kept
// after it, whenever it comes.
TEST(HugePageBlocksTest, FreeingTheKeptBlocksDropsTheirReplacements) {
  for (int round = 0; round < 6; ++round) {
    releaseKeptHugePageBlocks();
    void* upload = allocateLargeBuffer(kUpload, FreshPages::AtHand);
    ASSERT_NE(upload, nullptr);
    std::memset(upload, 0x11, kUpload);
    releaseLargeBuffer(upload, kUpload);
    std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
    releaseFreeHeap();
    settleKeptHugePageBlocks();
    EXPECT_EQ(keptHugePageBlocks(), 0u) << round;
    EXPECT_EQ(keptHugePageBlockBytes(), 0u) << round;
  }
}

// Blocks asked to be kept ready are made in the background, asking for huge
// pages, until as many blocks, live or kept, would serve a buffer of the
// size; they serve the uploads of a burst, and a burst of that many makes no
// more. Their pages are huge where the system had huge pages to give and
// took none of those offered back before the burst wrote them (a machine
// short of memory does either), so only then are huge pages looked for.
TEST(HugePageBlocksTest, ReadyBlocksServeABurstAndAreToppedUp) {
  releaseKeptHugePageBlocks();
  keepBlocksReady(kUpload, 0);
  settleKeptHugePageBlocks();
  EXPECT_EQ(keptHugePageBlocks(), 0u);

  const std::uint64_t deniedBefore = hugePagesDeniedOrTaken();
  keepBlocksReady(kUpload, 3);
  settleKeptHugePageBlocks();
  EXPECT_EQ(keptHugePageBlocks(), 3u);
  EXPECT_EQ(keptAtHandBlocks(), 0u);
  EXPECT_EQ(keptHugePageBlockBytes(), 3 * kUpload);

  std::vector<void*> burst;
  for (int i = 0; i < 3; ++i) {
    burst.push_back(allocateLargeBuffer(kUpload, FreshPages::AtHand));
    ASSERT_NE(burst.back(), nullptr);
    std::memset(burst.back(), i + 1, kUpload);
    // The ready block itself, not a new one.
    EXPECT_EQ(keptHugePageBlocks(), std::size_t(2 - i));
    if (hugePagesOnRequest()) {
      const MappingPages pages = mappingAround(burst.back());
      EXPECT_TRUE(pages.asksForHuge) << i;
      if (pages.eligible && hugePagesDeniedOrTaken() == deniedBefore) {
        EXPECT_GE(pages.hugeBytes, kUpload / 2) << i;
      }
    }
    // The live blocks count: nothing more is made.
    keepBlocksReady(kUpload, 3);
  }
  settleKeptHugePageBlocks();
  EXPECT_EQ(keptHugePageBlocks(), 0u);
  // A request of a size that is allocated as it is asks for nothing.
  keepBlocksReady(kMinKeptBlockBytes - 1, 3);
  settleKeptHugePageBlocks();
  EXPECT_EQ(keptHugePageBlocks(), 0u);

  // Two more beside the three live.
  keepBlocksReady(kUpload, 5);
  settleKeptHugePageBlocks();
  EXPECT_EQ(keptHugePageBlocks(), 2u);
  for (void* upload : burst) releaseLargeBuffer(upload, kUpload);
  EXPECT_EQ(keptHugePageBlocks(), 5u);
  keepBlocksReady(kUpload, 5);
  settleKeptHugePageBlocks();
  EXPECT_EQ(keptHugePageBlocks(), 5u);
  releaseKeptHugePageBlocks();
}

// Ready blocks stay within the kept blocks' count (smaller sizes show it
// without touching gigabytes), never evict a kept block, and freeing the kept
// blocks drops a request not yet met.
TEST(HugePageBlocksTest, ReadyBlocksStayWithinTheKeptCountAndAreDroppedWithThem) {
  releaseKeptHugePageBlocks();
  void* older = allocateLargeBuffer(kUpload);
  ASSERT_NE(older, nullptr);
  releaseLargeBuffer(older, kUpload);
  keepBlocksReady(kMinKeptBlockBytes, kKeptHugePageBlocks + 8);
  settleKeptHugePageBlocks();
  EXPECT_EQ(keptHugePageBlocks(), kKeptHugePageBlocks);
  EXPECT_EQ(keptHugePageBlockBytes(), kUpload + (kKeptHugePageBlocks - 1) * keptBlockBytes(kMinKeptBlockBytes));
  EXPECT_EQ(allocateLargeBuffer(kUpload), older);
  releaseLargeBuffer(older, kUpload);

  for (int round = 0; round < 6; ++round) {
    releaseKeptHugePageBlocks();
    keepBlocksReady(kUpload, 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(round * 2));
    releaseFreeHeap();
    settleKeptHugePageBlocks();
    EXPECT_EQ(keptHugePageBlocks(), 0u) << round;
  }
}

#endif

}  // namespace
}  // namespace qor::utils
