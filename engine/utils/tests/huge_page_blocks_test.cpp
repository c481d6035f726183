#include "engine/utils/huge_page_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

  // 12 MiB photos: as many as 64 MiB hold.
  releaseKeptHugePageBlocks();
  blocks.clear();
  for (std::size_t i = 0; i < kKeptHugePageBlocks; ++i) blocks.push_back(allocateLargeBuffer(kPhoto));
  for (void* b : blocks) releaseLargeBuffer(b, kPhoto);
  EXPECT_EQ(keptHugePageBlocks(), kKeptHugePageBlockBytes / (12 * kMiB));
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

#endif

}  // namespace
}  // namespace qor::utils
