#include "engine/gfx/core/bitmap.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "engine/utils/huge_page_blocks.h"

namespace qor::gfx {
namespace {

#if defined(__linux__) && defined(MADV_FREE)
// A photo's unset pixels go back to the kept blocks however they are let
// go (the bitmap destroyed, or its pixels handed on to shared owners), and
// the next photo of the size gets them.
TEST(BitmapTest, UnsetPhotoPixelsAreReusedHoweverTheyAreLetGo) {
  const ImageInfo photo = ImageInfo::makeN32Premul(1512, 2016);
  utils::releaseKeptHugePageBlocks();
  const std::uint8_t* first = nullptr;
  {
    auto bitmap = Bitmap::allocateUnset(photo);
    ASSERT_TRUE(bitmap);
    first = bitmap->data();
  }
  auto second = Bitmap::allocateUnset(photo);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->data(), first);
  {
    const auto shared = second->releaseShared();
    EXPECT_EQ(shared.get(), first);
  }
  EXPECT_EQ(utils::keptHugePageBlocks(), 1u);
  auto third = Bitmap::allocateUnset(photo);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->data(), first);
  // Zeroed pixels are never a kept block.
  auto zeroed = Bitmap::allocate(photo);
  ASSERT_TRUE(zeroed);
  EXPECT_NE(zeroed->data(), first);
  EXPECT_EQ(zeroed->data()[photo.computeByteSize(photo.minRowBytes()) - 1], 0);
  third.reset();
  utils::releaseKeptHugePageBlocks();
}
#endif

}  // namespace
}  // namespace qor::gfx
