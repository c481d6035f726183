#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/gfx/bitmap.h"
#include "engine/gfx/pixel_memory.h"

namespace qor::gfx {
namespace {

// Blocks on both sides of the mapped size come zeroed, are writable to
// their last byte and go back without fault; dirtied memory given back
// does not come back dirty.
TEST(PixelMemoryTest, BlocksAreZeroedAndWholeOnBothSidesOfTheMappedSize) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, kMappedPixelMemory - 1,
                                 kMappedPixelMemory, kMappedPixelMemory + 12345, 3 * kMappedPixelMemory + 4}) {
    for (int round = 0; round < 2; ++round) {
      std::uint8_t* block = allocatePixelMemory(size);
      ASSERT_NE(block, nullptr) << size;
      EXPECT_TRUE(std::all_of(block, block + size, [](std::uint8_t b) { return b == 0; })) << size;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
      if (size > 0) std::memset(block, 0xab, size);
      freePixelMemory(block, size);
    }
  }
  freePixelMemory(nullptr, kMappedPixelMemory);
}

// A large bitmap's pixels outlive it when shared, and are given back by the
// last owner.
TEST(PixelMemoryTest, SharedPixelsOfALargeBitmapStayUntilTheLastOwner) {
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(1024, 1024));
  ASSERT_TRUE(bitmap);
  ASSERT_GE(bitmap->byteSize(), kMappedPixelMemory);
  bitmap->data()[bitmap->byteSize() - 1] = 7;
  const std::size_t size = bitmap->byteSize();
  std::shared_ptr<std::uint8_t[]> pixels = bitmap->releaseShared();
  EXPECT_TRUE(bitmap->empty());
  bitmap.reset();
  EXPECT_EQ(pixels[size - 1], 7);
  EXPECT_EQ(pixels[0], 0);
}

}  // namespace
}  // namespace qor::gfx
