/*
 * Checks pixel buffer sizes, conversion between colour layouts and alpha types, and the row
 * routines that undo premultiplication. The tests build raw bytes in vectors, wrap them in a
 * Pixmap that reads and writes that memory directly, and compare whole buffers. For the row
 * routines the expected bytes come from loadPremulARGB followed by storePremulARGB, one pixel at a
 * time, so a faster row path has to match that pair exactly, rounding included.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/gfx/core/pixel_convert.h"
#include "engine/gfx/core/pixmap.h"

namespace qor::gfx {
namespace {

TEST(ImageInfoTest, SizesAndValidity) {
  const auto info = ImageInfo::make(3, 2, ColorType::RGBA8888, AlphaType::Premul);
  EXPECT_EQ(info.minRowBytes(), 12u);
  // The last row counts only its pixels, not its padding: 16 * (2 - 1) + 12 = 28.
  EXPECT_EQ(info.computeByteSize(16), 28u);
  // A stride of 4 is below the 12 bytes a row needs; the largest size_t is the error value, so a
  // caller has to test for it before allocating.
  EXPECT_EQ(info.computeByteSize(4), std::numeric_limits<std::size_t>::max());
  // One row fits its stride (2^30 * 4 = 2^32 bytes), but about 2^30 rows of 2^62 bytes overflow
  // the size, which must give the error value and not a wrapped small number.
  EXPECT_EQ(ImageInfo::make(1 << 30, 1 << 30, ColorType::RGBA8888, AlphaType::Premul).computeByteSize(std::size_t(1) << 62),
            std::numeric_limits<std::size_t>::max());
  EXPECT_TRUE(info.isValid());
  // Premul is refused for a layout that stores no alpha; the conversion cases below pair RGB888x
  // with Opaque.
  EXPECT_FALSE(ImageInfo::make(1, 1, ColorType::RGB888x, AlphaType::Premul).isValid());
  EXPECT_FALSE(ImageInfo::make(-1, 1, ColorType::Alpha8, AlphaType::Premul).isValid());
}

TEST(PixmapTest, ReadPixelsConvertsLayoutAndAlpha) {
  // One premultiplied BGRA pixel: red 64, green 32, blue 16, alpha 128.
  std::vector<std::uint8_t> src = {16, 32, 64, 128, 0, 0, 0, 0};
  const Pixmap s(ImageInfo::makeN32Premul(2, 1), src.data(), 8);
  // Bytes are in the memory order of ct. Unpremul divides by alpha and rounds: 64 * 255 / 128 =
  // 127.5 gives 128, 32 gives 64 and 16 gives 32. Opaque keeps the premultiplied colours as they
  // are and puts 255 in the fourth byte.
  struct Case {
    ColorType ct;
    AlphaType at;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {ColorType::RGBA8888, AlphaType::Premul, {64, 32, 16, 128}},
      {ColorType::RGBA8888, AlphaType::Unpremul, {128, 64, 32, 128}},
      {ColorType::BGRA8888, AlphaType::Unpremul, {32, 64, 128, 128}},
      {ColorType::RGB888x, AlphaType::Opaque, {64, 32, 16, 255}},
      {ColorType::Alpha8, AlphaType::Premul, {128}},
  };
  for (const auto& c : cases) {
    // The 0xee filler makes a byte that the conversion fails to write show up in the comparison.
    std::vector<std::uint8_t> out(c.bytes.size(), 0xee);
    const Pixmap d(ImageInfo::make(1, 1, c.ct, c.at), out.data(), out.size());
    ASSERT_TRUE(s.readPixels(d));
    EXPECT_EQ(out, c.bytes) << int(c.ct) << "/" << int(c.at);
  }
  // Reading at an offset that leaves part of the destination uncovered.
  std::vector<std::uint8_t> out(8, 0xee);
  // With x = -1, destination pixel 0 falls on source column -1 and keeps its filler, while
  // destination pixel 1 receives source pixel 0.
  ASSERT_TRUE(s.readPixels(Pixmap(ImageInfo::make(2, 1, ColorType::RGBA8888, AlphaType::Premul), out.data(), 8), -1, 0));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0xee, 0xee, 0xee, 0xee, 64, 32, 16, 128}));
  // Column 5 is past the source's width of 2, so nothing overlaps and the read reports failure, as
  // it does for an empty destination.
  EXPECT_FALSE(s.readPixels(Pixmap(ImageInfo::make(1, 1, ColorType::RGBA8888, AlphaType::Premul), out.data(), 4), 5, 0));
  EXPECT_FALSE(s.readPixels(Pixmap()));
}

// The row loops that unpremultiply (reading pixels, the encoders' rows)
// give the bytes of the pixel-by-pixel conversion: every alpha with colours
// below, at and (in pixels that are no valid premultiplied colour) above it,
// between opaque stretches that start and end anywhere in a group of four.
TEST(PixmapTest, UnpremultiplyingRowsGivesThePixelConversion) {
  std::vector<std::uint8_t> bgra;
  for (unsigned a = 0; a < 256; ++a) {
    // For a = 90 the values are 0, 30, 90 and 99; the last exceeds alpha, so the row code must
    // also agree on how out-of-range colours are handled.
    for (const unsigned c : {0u, a / 3, a, std::min(a + 9, 255u)}) {
      bgra.insert(bgra.end(), {std::uint8_t(c), std::uint8_t(a / 2), std::uint8_t(255 - c), std::uint8_t(a)});
    }
    // Zero to six opaque pixels follow each alpha, so the next translucent run starts at a
    // shifting position within a group of four.
    for (unsigned k = 0; k < a % 7; ++k) bgra.insert(bgra.end(), {std::uint8_t(k), 200, std::uint8_t(a), 255});
  }
  const int count = int(bgra.size() / 4);
  // The same bytes are read as either layout, which swaps the roles of red and blue.
  for (const ColorType type : {ColorType::BGRA8888, ColorType::RGBA8888}) {
    std::vector<std::uint8_t> expected(bgra.size());
    std::vector<std::uint32_t> words(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      storePremulARGB(ColorType::RGBA8888, AlphaType::Unpremul, loadPremulARGB(type, AlphaType::Premul, &bgra[i * 4]),
                      &expected[i * 4]);
      const std::uint8_t* e = &expected[i * 4];
      // The word holds alpha in its top byte, then red, green and blue. Shifts build it from the
      // RGBA bytes, so the expected value does not depend on the machine's byte order.
      words[i] = std::uint32_t(e[3]) << 24 | std::uint32_t(e[0]) << 16 | std::uint32_t(e[1]) << 8 | e[2];
    }
    std::vector<std::uint8_t> out(bgra.size(), 0xee);
    const Pixmap src(ImageInfo::make(count, 1, type, AlphaType::Premul), bgra.data(), bgra.size());
    ASSERT_TRUE(src.readPixels(Pixmap(ImageInfo::make(count, 1, ColorType::RGBA8888, AlphaType::Unpremul), out.data(),
                                      out.size())));
    EXPECT_EQ(out, expected) << int(type);
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(count), 0xeeeeeeee);
    unpremultiplyRowToARGB(bgra.data(), argb.data(), count, type == ColorType::BGRA8888);
    EXPECT_EQ(argb, words) << int(type);
    // In place.
    std::vector<std::uint8_t> row = bgra;
    // Source and destination are the same memory, so a pixel or block must be loaded before its
    // place is overwritten.
    unpremultiplyRowToRGBA(row.data(), row.data(), count, type == ColorType::BGRA8888);
    EXPECT_EQ(row, expected) << int(type);
  }
}

// Long opaque stretches go through whole blocks at a time: rows of lengths
// around the block size and its multiples, each with one translucent pixel
// at a place in or between blocks (or none), starting at an odd offset in
// memory, give the pixel-by-pixel bytes, converted in place and not.
TEST(PixmapTest, UnpremultiplyingOpaqueBlocksGivesThePixelConversion) {
  struct Case {
    int count;
    int translucent;  // -1: none
  };
  // Lengths sit around multiples of 16. In {17, 16} the translucent pixel is the single one left
  // after 16, and in {16, 15} it ends the row.
  const Case cases[] = {{15, -1}, {16, -1}, {16, 0}, {16, 15}, {17, 16}, {31, 7},  {32, 16},
                        {32, 31}, {33, 32}, {47, 20}, {48, -1}, {64, 35}, {67, 64}, {100, 50}};
  for (const Case& c : cases) {
    // The spare byte lets the pixels begin at data() + 1, where 32-bit or wider loads are
    // unaligned.
    std::vector<std::uint8_t> storage(std::size_t(c.count) * 4 + 1);
    std::uint8_t* pixels = storage.data() + 1;
    for (int i = 0; i < c.count; ++i) {
      const std::uint8_t a = i == c.translucent ? 90 : 255;
      // Capping at alpha keeps each pixel a valid premultiplied colour: pixel 16, when
      // translucent, becomes {90, 80, 90, 90} from 208, 80 and 239.
      const std::uint8_t v[] = {std::uint8_t(std::min<int>(a, i * 13 % 256)), std::uint8_t(std::min<int>(a, i * 5)),
                                std::uint8_t(std::min<int>(a, 255 - i)), a};
      std::copy(v, v + 4, pixels + std::size_t(i) * 4);
    }
    for (const ColorType type : {ColorType::BGRA8888, ColorType::RGBA8888}) {
      const bool bgra = type == ColorType::BGRA8888;
      std::vector<std::uint8_t> expected(std::size_t(c.count) * 4);
      std::vector<std::uint32_t> words(static_cast<std::size_t>(c.count));
      for (int i = 0; i < c.count; ++i) {
        const std::uint32_t premul = loadPremulARGB(type, AlphaType::Premul, pixels + std::size_t(i) * 4);
        storePremulARGB(ColorType::RGBA8888, AlphaType::Unpremul, premul, &expected[std::size_t(i) * 4]);
        const std::uint8_t* e = &expected[std::size_t(i) * 4];
        words[std::size_t(i)] = std::uint32_t(e[3]) << 24 | std::uint32_t(e[0]) << 16 | std::uint32_t(e[1]) << 8 | e[2];
      }
      const std::string where = std::to_string(c.count) + " pixels, translucent at " + std::to_string(c.translucent) +
                                (bgra ? ", bgra" : ", rgba");
      std::vector<std::uint8_t> out(expected.size(), 0xee);
      unpremultiplyRowToRGBA(pixels, out.data(), c.count, bgra);
      EXPECT_EQ(out, expected) << where;
      std::vector<std::uint32_t> argb(words.size(), 0xeeeeeeee);
      unpremultiplyRowToARGB(pixels, argb.data(), c.count, bgra);
      EXPECT_EQ(argb, words) << where;
      // The whole storage is copied, leading byte included, so that the in-place run has the same
      // odd offset; the comparison then skips that byte.
      std::vector<std::uint8_t> inPlace(storage);
      unpremultiplyRowToRGBA(inPlace.data() + 1, inPlace.data() + 1, c.count, bgra);
      EXPECT_EQ(std::vector<std::uint8_t>(inPlace.begin() + 1, inPlace.end()), expected) << where;
    }
  }
}

TEST(PixmapTest, UnpremultiplyRoundTripAndErase) {
  std::vector<std::uint8_t> px(4);
  const Pixmap p(ImageInfo::make(1, 1, ColorType::RGBA8888, AlphaType::Unpremul), px.data(), 4);
  // Alpha 0.5 is stored as 128 and green as 0.5 * 0.5 * 255, about 64; dividing back gives 64 *
  // 255 / 128, rounded to 128.
  p.erase({1.0f, 0.5f, 0.0f, 0.5f});
  EXPECT_EQ(px, (std::vector<std::uint8_t>{255, 128, 0, 128}));  // via premultiplied 64
  const Color4f c = p.getColor(0, 0);
  // The tolerance covers 8-bit storage: alpha reads back as 128 / 255, about 0.502.
  EXPECT_NEAR(c.r, 1.0f, 0.01f);
  EXPECT_NEAR(c.a, 0.5f, 0.01f);
  // A point outside the pixmap reads as the default colour instead of touching memory.
  EXPECT_EQ(p.getColor(3, 0), Color4f());
}

}  // namespace
}  // namespace qor::gfx
