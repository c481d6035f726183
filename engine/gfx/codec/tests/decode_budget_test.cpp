// The decode budget: what each codec is counted for, judged from the header
// before anything is decoded, and the JPEG's DCT scale that fits it.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/gfx/codec/encoded_image.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/codec/jpeg_decoding.h"
#include "engine/gfx/codec/tests/libjpeg_file.h"

namespace qor::gfx {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bitmap opaque(int width, int height) {
  auto b = Bitmap::allocate(ImageInfo::makeN32Premul(width, height));
  b->pixmap().erase({0.2f, 0.6f, 0.8f, 1});
  return std::move(*b);
}

void put16le(Bytes& b, std::uint32_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void put32le(Bytes& b, std::uint32_t v) { put16le(b, v & 0xffff), put16le(b, v >> 16); }

// A GIF whose logical screen is width x height, holding one 1 x 1 image.
Bytes gifScreen(int width, int height) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  put16le(b, std::uint32_t(width)), put16le(b, std::uint32_t(height));
  b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3b});
  return b;
}

// A 24-bit BMP of width x height black pixels, of which only `keptRows`
// rows are in the file.
Bytes bmp(int width, int height, int keptRows) {
  const std::uint32_t rowBytes = (std::uint32_t(width) * 3 + 3) / 4 * 4;
  const std::uint32_t pixelBytes = rowBytes * std::uint32_t(keptRows);
  Bytes b = {'B', 'M'};
  put32le(b, 54 + pixelBytes), put32le(b, 0), put32le(b, 54);
  put32le(b, 40), put32le(b, std::uint32_t(width)), put32le(b, std::uint32_t(height));
  put16le(b, 1), put16le(b, 24), put32le(b, 0), put32le(b, pixelBytes);
  put32le(b, 2835), put32le(b, 2835), put32le(b, 0), put32le(b, 0);
  b.resize(b.size() + pixelBytes, 0);
  return b;
}

// A JPEG of grey or RGB pixels written by libjpeg (every row the same), set
// up further by `configure` (between jpeg_set_defaults and the start).
Bytes jpeg(int width, int height, int components, const std::function<void(jpeg_compress_struct&)>& configure = {}) {
  std::vector<JSAMPLE> row(std::size_t(width) * components);
  for (int x = 0; x < width * components; ++x) row[std::size_t(x)] = JSAMPLE(x * 7);
  return testing::libjpegFile(width, height, components, [&row](int) { return row.data(); }, configure);
}

void progressive(jpeg_compress_struct& cinfo) { jpeg_simple_progression(&cinfo); }

// A grey 64 x 48 progressive JPEG of the scans of `script`.
Bytes jpegOfScript(const std::vector<jpeg_scan_info>& script) {
  return jpeg(64, 48, 1, [&](jpeg_compress_struct& c) {
    c.scan_info = script.data();
    c.num_scans = int(script.size());
  });
}

// `scans` scans: the DC coefficients, then one scan for each AC
// coefficient, then refinements of the last ones.
Bytes jpegOfScans(int scans) {
  std::vector<jpeg_scan_info> script = {{1, {0}, 0, 0, 0, 0}};
  for (int k = 1; int(script.size()) < scans && k <= 63; ++k) script.push_back({1, {0}, k, k, 0, 1});
  for (int k = 63; int(script.size()) < scans; --k) script.push_back({1, {0}, k, k, 1, 0});
  return jpegOfScript(script);
}

// The AC coefficients all at once from bit `low` up, then refined a bit at
// a time: 1 + 63 x (low + 1) coefficients a block.
Bytes jpegOfRefinements(int low) {
  std::vector<jpeg_scan_info> script = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, low}};
  for (int bit = low; bit > 0; --bit) script.push_back({1, {0}, 1, 63, bit, bit - 1});
  return jpegOfScript(script);
}

// The markers of a JPEG that declares width x height pixels in
// `components` full-resolution components and whose first scan starts; its
// data is `data` zero bytes (every block "no change, end of block"), then
// EOI. A progressive one has only its first DC scan.
Bytes declaredJpeg(bool progressive, int width, int height, int components, std::size_t data) {
  Bytes b = {0xff, 0xd8, 0xff, 0xdb, 0, 67, 0};
  b.resize(b.size() + 64, 1);
  auto segment = [&](std::uint8_t marker, const Bytes& body) {
    b.insert(b.end(), {0xff, marker, std::uint8_t((body.size() + 2) >> 8), std::uint8_t(body.size() + 2)});
    b.insert(b.end(), body.begin(), body.end());
  };
  Bytes frame = {8, std::uint8_t(height >> 8), std::uint8_t(height), std::uint8_t(width >> 8), std::uint8_t(width),
                 std::uint8_t(components)};
  Bytes scan = {std::uint8_t(components)};
  for (int id = 1; id <= components; ++id) frame.insert(frame.end(), {std::uint8_t(id), 0x11, 0}), scan.insert(scan.end(), {std::uint8_t(id), 0});
  scan.insert(scan.end(), {0, std::uint8_t(progressive ? 0 : 63), 0});
  segment(progressive ? 0xc2 : 0xc0, frame);
  for (std::uint8_t tableClass : {0, 1}) {
    Bytes table = {std::uint8_t(tableClass << 4), 1};
    table.resize(table.size() + 15, 0);
    table.push_back(0);
    segment(0xc4, table);
  }
  segment(0xda, scan);
  b.resize(b.size() + data, 0);
  b.insert(b.end(), {0xff, 0xd9});
  return b;
}

// A 1 x 1 PNG whose header then declares width x height pixels.
Bytes pngDeclaring(std::uint32_t width, std::uint32_t height) {
  auto one = Bitmap::allocate(ImageInfo::makeN32Premul(1, 1));
  Bytes png = *encodePng(one->pixmap(), 6);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
  };
  put32(16, width);
  put32(20, height);
  put32(29, std::uint32_t(crc32(0, png.data() + 12, 17)));  // IHDR type and data
  return png;
}

struct Cost {
  std::uint64_t pixels;
  std::uint64_t bytes;
};

TEST(DecodeBudgetTest, EachFormatIsCountedForItsPixelsAndItsDecodersBuffers) {
  const Bitmap picture = opaque(40, 25);
  auto rgba = Bitmap::allocate(ImageInfo::make(40, 25, ColorType::RGBA8888, AlphaType::Premul));
  ASSERT_TRUE(picture.pixmap().readPixels(rgba->pixmap()));
  struct Case {
    const char* name;
    Bytes bytes;
    Cost cost;
  };
  const std::uint64_t px = 1000, out = 4000;
  const Case cases[] = {
      {"PNG: the pixels", *encodePng(picture.pixmap(), 6), {px, out}},
      {"baseline JPEG: the pixels", jpeg(40, 25, 3), {px, out}},
      // 4:2:0: 5 x 4 luma blocks, padded to whole MCUs (6 x 4), and 3 x 2 of
      // each chroma component; 128 bytes a block.
      {"progressive JPEG: and the coefficients", jpeg(40, 25, 3, progressive), {px, out + (24 + 6 + 6) * 128}},
      {"lossy WebP: the pixels", *encodeWebp(picture.pixmap(), 75), {px, out}},
      {"lossless WebP: and its own picture", *encodeWebp(picture.pixmap(), 100), {px, out + out}},
      {"GIF: the screen's canvas, background and history, then the copy", gifScreen(40, 25), {px, 9 * px}},
      {"BMP: the decoder's pixels and the copy", bmp(40, 25, 25), {px, 8 * px}},
      {"TGA: the decoder's pixels and the copy", *encodeTga(rgba->pixmap(), 40, 25), {px, 8 * px}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = planDecode(c.bytes, DecodeLimits{.maxPixels = c.cost.pixels, .maxBytes = c.cost.bytes});
    ASSERT_TRUE(plan.has_value()) << plan.error();
    EXPECT_EQ(plan->workPixels, c.cost.pixels);
    EXPECT_EQ(plan->peakBytes, c.cost.bytes);
    auto decoded = decodeImage(c.bytes, DecodeLimits{.maxPixels = c.cost.pixels, .maxBytes = c.cost.bytes});
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->width(), 40);
    for (const DecodeLimits& over : {DecodeLimits{.maxPixels = c.cost.pixels - 1, .maxBytes = c.cost.bytes},
                                     DecodeLimits{.maxPixels = c.cost.pixels, .maxBytes = c.cost.bytes - 1}}) {
      const auto refused = decodeImage(c.bytes, over);
      ASSERT_FALSE(refused.has_value());
      EXPECT_NE(refused.error().find("more than the decoder allows"), std::string::npos) << refused.error();
      EXPECT_FALSE(planDecode(c.bytes, over).has_value());
      auto shared = std::make_shared<const Bytes>(c.bytes);
      EXPECT_FALSE(makeImageFromEncoded(shared, over).has_value()) << "refused before the lazy decode";
    }
  }
}

TEST(DecodeBudgetTest, AJpegDecodesAtTheLargestDctScaleThatFitsWhenTheCallerTakesAReducedImage) {
  const Bytes file = jpeg(64, 48, 3);
  struct Case {
    std::uint64_t maxPixels;
    int maxSide;
    int width;  // 0: refused
  };
  const Case cases[] = {
      {3072, 64, 64},  // fits in full
      {3071, 0, 0},    // the caller takes only the full size
      {3071, 64, 32},  // 1/2
      {191, 64, 8},    // 1/4 is 192 pixels: 1/8
      {47, 64, 0},     // not even 1/8 (48 pixels)
      {3072, 16, 16},  // the side asked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.maxPixels << " pixels, side " << c.maxSide);
    const DecodeLimits limits{.maxPixels = c.maxPixels, .maxSide = c.maxSide};
    auto decoded = decodeImage(file, limits);
    auto plan = planDecode(file, limits);
    ASSERT_EQ(decoded.has_value(), c.width > 0);
    ASSERT_EQ(plan.has_value(), c.width > 0);
    if (c.width == 0) continue;
    EXPECT_EQ(decoded->width(), c.width);
    EXPECT_EQ(decoded->height(), c.width * 3 / 4);
    EXPECT_EQ(plan->width, c.width);
  }
}

TEST(DecodeBudgetTest, WorkCountsAtTheDecodedScaleOnlyForHuffmanCodedJpegs) {
  // Arithmetic coding can state "nothing here" for a huge area in a few
  // bytes: its declared size counts even when it decodes at 1/8.
  const Bytes huffman = jpeg(64, 48, 3);
  const Bytes arithmetic = jpeg(64, 48, 3, [](jpeg_compress_struct& c) { c.arith_code = TRUE; });
  const DecodeLimits limits{.maxPixels = 64 * 48 - 1, .maxSide = 8};
  EXPECT_EQ(decodeImage(huffman, limits)->width(), 8);
  EXPECT_FALSE(decodeImage(arithmetic, limits).has_value());
  EXPECT_EQ(decodeImage(arithmetic, DecodeLimits{.maxPixels = 64 * 48, .maxSide = 8})->width(), 8);
}

TEST(DecodeBudgetTest, ProgressiveJpegsAreRefusedForTheirCoefficientsAtAnyScale) {
  // 65500 x 30000 in three full-resolution components: 11.8 GB of
  // coefficients, while 1/8 of it (8188 x 3750 pixels) fits the pixels.
  const Bytes bomb = declaredJpeg(true, 65500, 30000, 3, 16);
  ASSERT_EQ(jpegInfo(bomb)->width, 65500);
  EXPECT_FALSE(decodeImage(bomb, DecodeLimits{}).has_value()) << "in full, 1965 million pixels";
  auto refused = decodeImage(bomb, DecodeLimits{.maxSide = 4096});
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("MiB, more than the decoder allows"), std::string::npos) << refused.error();
  // A progressive file within the budget decodes at a reduced scale too,
  // but the coefficients count in full.
  const Bytes small = jpeg(64, 48, 1, progressive);
  const std::uint64_t coefficients = 8 * 6 * 128;
  auto reduced = decodeImage(small, DecodeLimits{.maxBytes = coefficients + 8 * 6 * 4, .maxSide = 8});
  ASSERT_TRUE(reduced.has_value()) << reduced.error();
  EXPECT_EQ(reduced->width(), 8);
  EXPECT_FALSE(decodeImage(small, DecodeLimits{.maxBytes = coefficients + 8 * 6 * 4 - 1, .maxSide = 8}).has_value());
}

TEST(DecodeBudgetTest, AHugeBaselineJpegDecodesReducedAndItsDataMustHoldEveryBlock) {
  // 16384 x 16384 grey, 2 bits a block: 1 MiB of data.
  const Bytes whole = declaredJpeg(false, 16384, 16384, 1, 16384 / 8 * 16384 / 8 / 4);
  auto reduced = decodeImage(whole, DecodeLimits{.maxSide = 4096});
  ASSERT_TRUE(reduced.has_value()) << reduced.error();
  EXPECT_EQ(reduced->width(), 4096);
  EXPECT_EQ(reduced->pixmap().getPremulARGB(2000, 3000), 0xff808080u);
  EXPECT_FALSE(decodeImage(whole, DecodeLimits{}).has_value()) << "in full it is 268 million pixels";
  // Data that ends early is an error at once, not grey for the rest.
  const Bytes cut = declaredJpeg(false, 16384, 16384, 1, 1000);
  auto refused = decodeImage(cut, DecodeLimits{.maxSide = 4096});
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("Could not decode the JPEG"), std::string::npos) << refused.error();
}

TEST(DecodeBudgetTest, PaddingBeforeAJpegMarkerIsNoDamage) {
  // "Corrupt JPEG data: 2 extraneous bytes before marker 0xdb" (after the
  // first segment) is only a warning about what lies between the segments.
  Bytes padded = jpeg(64, 48, 3);
  const std::size_t afterFirst = 4 + std::size_t(padded[4] << 8 | padded[5]);
  ASSERT_EQ(padded[afterFirst], 0xff);
  padded.insert(padded.begin() + std::ptrdiff_t(afterFirst), {0x00, 0x00});
  auto decoded = decodeImage(padded);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->width(), 64);
}

TEST(DecodeBudgetTest, AJpegOfMoreScansThanEncodersWriteIsRefused) {
  const Bytes most = jpegOfScans(kMaxJpegScans);
  const Bytes more = jpegOfScans(kMaxJpegScans + 1);
  auto decoded = decodeImage(most);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->width(), 64);
  auto refused = decodeImage(more);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("more than " + std::to_string(kMaxJpegScans) + " scans"), std::string::npos)
      << refused.error();
}

TEST(DecodeBudgetTest, AJpegWhoseScansGoOverItsCoefficientsTooOftenIsRefused) {
  // 6 passes of 64 coefficients a block are allowed: 1 + 63 x 6 = 379, not
  // 1 + 63 x 7 = 442.
  auto decoded = decodeImage(jpegOfRefinements(5));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->width(), 64);
  auto refused = decodeImage(jpegOfRefinements(6));
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("more than " + std::to_string(kMaxJpegCoefficientPasses) + " times"), std::string::npos)
      << refused.error();
}

TEST(DecodeBudgetTest, ABmpMustHoldTheRowsItDeclares) {
  // The small decoder would read missing rows as zeros: a 320-byte file
  // could declare 16384 x 12000 pixels.
  const DecodeLimits none{.maxPixels = ~std::uint64_t(0), .maxBytes = ~std::uint64_t(0)};
  EXPECT_TRUE(decodeImage(bmp(40, 25, 25), none).has_value());
  auto cut = decodeImage(bmp(40, 25, 24), none);
  ASSERT_FALSE(cut.has_value());
  EXPECT_NE(cut.error().find("truncated"), std::string::npos) << cut.error();
  EXPECT_FALSE(planDecode(bmp(16384, 12000, 0), none).has_value());
  // Only the header sizes the decoder knows.
  Bytes odd = bmp(40, 25, 25);
  odd[14] = 64;
  EXPECT_FALSE(decodeImage(odd, none).has_value());
}

TEST(DecodeBudgetTest, TheDefaultBudgetRefusesTheSmallFilesThatDeclareHugePictures) {
  const Bytes bombs[] = {gifScreen(16384, 16384), declaredJpeg(true, 65500, 30000, 3, 16)};
  for (const Bytes& bomb : bombs) {
    EXPECT_FALSE(planDecode(bomb, DecodeLimits{.maxSide = 4096}).has_value());
    EXPECT_FALSE(decodeImage(bomb, DecodeLimits{.maxSide = 4096}).has_value());
  }
  // A PNG of 8192 x 4096 pixels (128 MiB) is just inside the default, one
  // row more is not.
  EXPECT_TRUE(planDecode(pngDeclaring(8192, 4096), DecodeLimits{}).has_value());
  EXPECT_FALSE(planDecode(pngDeclaring(8192, 4097), DecodeLimits{}).has_value());
}

}  // namespace
}  // namespace qor::gfx
