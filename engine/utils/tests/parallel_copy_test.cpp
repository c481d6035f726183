#include "engine/utils/parallel_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qor::utils {
namespace {

TEST(ParallelCopyTest, LargeCopiesAreSplitAsTheCoresAllow) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const struct {
    std::size_t size;
    int cores, pieces;
  } cases[] = {
      {0, 8, 1},
      {kParallelCopyFrom - 1, 8, 1},  // below the split
      {kParallelCopyFrom, 1, 1},      // one core: nothing to gain
      {kParallelCopyFrom, 2, 2},
      {kParallelCopyFrom, 8, 2},      // no piece under kParallelCopyPieceBytes
      {3 * kParallelCopyPieceBytes - 1, 8, 2},
      {110 * kMiB, 2, 2},             // a 48-MP PNG's upload on two cores
      {110 * kMiB, 16, kMostParallelCopyPieces},
      {110 * kMiB, 0, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(parallelCopyPieces(c.size, c.cores), c.pieces) << c.size << " " << c.cores;
}

// Seeded random bytes copied between ranges of every alignment, with sizes
// around the split and on up to more cores than pieces, land as memcpy puts
// them, and nothing beside the target range is written.
TEST(ParallelCopyTest, CopiesAsMemcpyDoes) {
  std::mt19937_64 random(7);
  constexpr std::size_t kLargest = kParallelCopyFrom + 3 * kParallelCopyPieceBytes + 1000;
  std::vector<std::uint64_t> words(kLargest / 8 + 2);
  for (auto& word : words) word = random();
  const auto* source = reinterpret_cast<const unsigned char*>(words.data());
  std::vector<unsigned char> target(kLargest + 128);
  const std::vector<unsigned char> untouched(target.size(), 0xEE);
  const std::size_t sizes[] = {0, 1, 4095, kParallelCopyFrom - 1, kParallelCopyFrom, kParallelCopyFrom + 63,
                               kParallelCopyFrom + 3 * kParallelCopyPieceBytes + 17};
  for (const std::size_t size : sizes) {
    for (const int cores : {1, 2, 3, 8}) {
      const std::size_t from = random() % 8;
      const std::size_t to = random() % 64;
      std::memset(target.data(), 0xEE, target.size());
      copyInParallel(target.data() + to, source + from, size, cores);
      ASSERT_EQ(std::memcmp(target.data() + to, source + from, size), 0) << size << " on " << cores;
      ASSERT_EQ(std::memcmp(target.data(), untouched.data(), to), 0);
      const std::size_t end = to + size;
      ASSERT_EQ(std::memcmp(target.data() + end, untouched.data() + end, target.size() - end), 0) << size;
    }
  }
}

#if defined(__linux__)
// Into fresh memory whose pages are not there yet, some of them there
// (every third piece's first page written), the bytes land as memcpy puts
// them, those already written beside the target range stay, and the pages
// faulted in before the copy are whole and zero past what it writes.
TEST(ParallelCopyTest, CopiesIntoPagesNotThereYet) {
  std::mt19937_64 random(11);
  const std::size_t size = kParallelCopyFrom + 5 * kParallelCopyPieceBytes + 333;
  std::vector<std::uint64_t> words(size / 8 + 1);
  for (auto& word : words) word = random();
  const auto* source = reinterpret_cast<const unsigned char*>(words.data());
  const std::size_t mapped = size + 2 * 4096;
  for (const int cores : {2, 4}) {
    void* fresh = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(fresh, MAP_FAILED);
    auto* target = static_cast<unsigned char*>(fresh);
    for (std::size_t at = 0; at < mapped; at += 3 * kParallelCopyPieceBytes) target[at] = 0xEE;
    constexpr std::size_t kOffset = 4096 + 5;  // the first page before it
    copyInParallel(target + kOffset, source, size, cores);
    EXPECT_EQ(std::memcmp(target + kOffset, source, size), 0) << cores;
    EXPECT_EQ(target[0], 0xEE);
    for (std::size_t at = 1; at < kOffset; ++at) ASSERT_EQ(target[at], 0) << at;
    for (std::size_t at = kOffset + size; at < mapped; ++at) ASSERT_EQ(target[at], 0) << at;
    munmap(fresh, mapped);
  }
}

// Seeded random bytes copied into fresh memory (its pages faulted in piece
// by piece before they are copied) at odd offsets, with sizes around the
// split and the pieces' and pages' bounds: they land byte for byte, and the
// pages around them stay zero.
TEST(ParallelCopyTest, CopiesIntoFreshMemoryByteForByte) {
  constexpr std::size_t kPage = 4096;
  const std::size_t sizes[] = {kParallelCopyFrom, kParallelCopyFrom + 1, 3 * kParallelCopyPieceBytes - 1,
                               3 * kParallelCopyPieceBytes + kPage + 1, 5 * kParallelCopyPieceBytes + 3};
  const std::size_t offsets[] = {0, 1, kPage - 1, kPage + 5, 2 * kPage + 4093};
  std::mt19937_64 random(23);
  std::vector<std::uint64_t> words((5 * kParallelCopyPieceBytes + 3 + 64) / 8 + 1);
  for (auto& word : words) word = random();
  const auto* source = reinterpret_cast<const unsigned char*>(words.data());
  for (const std::size_t size : sizes) {
    for (const std::size_t offset : offsets) {
      const int cores = 2 + int(random() % 3);
      const std::size_t from = random() % 64;
      const std::size_t mapped = (offset + size + 2 * kPage) & ~(kPage - 1);
      void* fresh = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      ASSERT_NE(fresh, MAP_FAILED);
      auto* target = static_cast<unsigned char*>(fresh);
      copyInParallel(target + offset, source + from, size, cores);
      EXPECT_EQ(std::memcmp(target + offset, source + from, size), 0) << size << " at " << offset << " on " << cores;
      for (std::size_t at = 0; at < offset; ++at) ASSERT_EQ(target[at], 0) << at;
      for (std::size_t at = offset + size; at < mapped; ++at) ASSERT_EQ(target[at], 0) << at;
      munmap(fresh, mapped);
    }
  }
}
#endif

// Several threads copy at once through the shared copying threads (two
// engines' uploads on two threads): each copy lands byte for byte, its
// pieces counted to its own copy, not another's.
TEST(ParallelCopyTest, CopiesFromManyThreadsAtOnce) {
  constexpr int kThreads = 4;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      std::mt19937_64 random(41 + t);
      for (int round = 0; round < 6; ++round) {
        const std::size_t size = kParallelCopyFrom + random() % (3 * kParallelCopyPieceBytes);
        const std::size_t offset = random() % 8192;
        // Random words, not a word per byte: the bytes differ from every
        // other copy's all the same.
        std::vector<std::uint64_t> words(size / 8 + 1);
        for (auto& word : words) word = random();
        const auto* source = reinterpret_cast<const unsigned char*>(words.data());
        // Not written before: its pages are faulted in as it is copied, so
        // the pieces take long enough for the threads' copies to meet.
        const std::unique_ptr<unsigned char[]> target(new unsigned char[offset + size]);
        copyInParallel(target.get() + offset, source, size, 3);
        wrong[t] += std::memcmp(target.get() + offset, source, size) != 0;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace qor::utils
