/*
 * Checks that one MaskScratch, asked in turn for buffers of different sizes, hands out zeroed
 * bytes each time, and that sizes it cannot serve give null.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/gfx/cairo/mask_scratch.h"

namespace qor::gfx {
namespace {

TEST(MaskScratchTest, EverySizeComesBackClearedAfterTheLastWasDirtied) {
  MaskScratch scratch;
  // Growing, shrinking and growing again within what is kept.
  for (const auto& [rowBytes, rows] : {std::pair{16, 4}, std::pair{64, 32}, std::pair{8, 3}, std::pair{40, 20},
                                       std::pair{128, 40}, std::pair{4, 1}}) {
    SCOPED_TRACE(::testing::Message() << rowBytes << " x " << rows);
    std::uint8_t* bytes = scratch.cleared(std::size_t(rowBytes), rows);
    ASSERT_NE(bytes, nullptr);
    const std::size_t size = std::size_t(rowBytes) * std::size_t(rows);
    EXPECT_GE(scratch.capacity(), size);
    EXPECT_TRUE(std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0; }));
    // Dirties all that was handed out, so the next size in the list reads zeros only if cleared()
    // wipes the bytes it reuses.
    std::memset(bytes, 0xff, size);
  }
}

TEST(MaskScratchTest, EmptyAndUnrepresentableSizesGiveNothing) {
  MaskScratch scratch;
  EXPECT_EQ(scratch.cleared(0, 4), nullptr);
  EXPECT_EQ(scratch.cleared(4, 0), nullptr);
  EXPECT_EQ(scratch.cleared(4, -1), nullptr);
  // Three rows of half the size_t range overflow size_t, so the product has to be refused, not
  // wrapped.
  EXPECT_EQ(scratch.cleared(std::size_t(-1) / 2, 3), nullptr);
  // The refusals leave the object usable.
  EXPECT_NE(scratch.cleared(4, 4), nullptr);
}

}  // namespace
}  // namespace qor::gfx
