#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/utils/font_lookup_table.h"

namespace qor::utils {
namespace {

TEST(FontLookupTable, TheBuiltInTableIsSortedAndClosed) {
  const auto table = loadFontLookupTable();
  ASSERT_NE(table, nullptr);
  ASSERT_GE(table->size(), 2u);
  EXPECT_EQ(table->front(), 0u);  // code point 0, font 0
  EXPECT_EQ(table->back(), 0x110000u << 8);
  for (std::size_t i = 1; i < table->size(); ++i) {
    EXPECT_LT((*table)[i - 1] >> 8, (*table)[i] >> 8) << i;
    // Neighbouring ranges of one font are one range (the closing entry
    // excepted).
    if (i + 1 < table->size()) {
      EXPECT_NE((*table)[i - 1] & 0xFF, (*table)[i] & 0xFF) << i;
    }
  }
  // Latin is in the first font; scripts have their own fonts, in the order
  // of the bundle's list (Arabic the 7th, Devanagari the 13th).
  EXPECT_EQ(lookupFallbackFontIndex(*table, 'A'), 0);
  EXPECT_EQ(lookupFallbackFontIndex(*table, 0x0627), 6);
  EXPECT_EQ(lookupFallbackFontIndex(*table, 0x0915), 12);
  // Han, kana and Hangul in the CJK collection, the last of the list.
  for (const std::uint32_t cjk : {0x4E00u, 0x6F22u, 0x3042u, 0x30AAu, 0xAC00u}) {
    EXPECT_EQ(lookupFallbackFontIndex(*table, cjk), 79) << cjk;
  }
  EXPECT_EQ(lookupFallbackFontIndex(*table, 0x110000), 0);
}

TEST(FontLookupTable, LookupTakesTheLastEntryAtOrBelowTheCodePoint) {
  const std::vector<std::uint32_t> table = {(0x10u << 8) | 3, (0x20u << 8) | 5, (0x30u << 8) | 0};
  struct Case {
    std::uint32_t codePoint;
    std::uint8_t index;
  };
  for (const Case c : {Case{0x0, 0}, Case{0xF, 0}, Case{0x10, 3}, Case{0x1F, 3}, Case{0x20, 5}, Case{0x2F, 5},
                       Case{0x30, 0}, Case{0x10FFFF, 0}}) {
    EXPECT_EQ(lookupFallbackFontIndex(table, c.codePoint), c.index) << c.codePoint;
  }
  EXPECT_EQ(lookupFallbackFontIndex({}, 0x41), 0);
}

}  // namespace
}  // namespace qor::utils
