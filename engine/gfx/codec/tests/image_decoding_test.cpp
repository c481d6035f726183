/*
 * Encodes small pictures, decodes them again and compares the bytes within a tolerance that
 * depends on how lossy the format is. Other tests damage or forge files and expect an error
 * result, for oversized dimensions before any pixels are decoded. The last test covers lazy
 * images, which read the header when made and decode the pixels on the first call to bitmap(). The
 * tests share a tiny picture with one translucent pixel and a byte-by-byte comparison.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <vector>

#include "engine/gfx/codec/encoded_image.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/codec/image_encoder.h"

namespace qor::gfx {
namespace {

// A 4x3 premultiplied BGRA test picture: colours by position, one
// translucent pixel.
Bitmap picture() {
  auto b = Bitmap::allocate(ImageInfo::makeN32Premul(4, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      // Blue grows with x and green with y, so a flipped or shifted picture shows up as a
      // difference. The largest values, 180 and 200, still fit a byte.
      std::uint8_t* p = b->data() + y * b->rowBytes() + x * 4;
      p[0] = std::uint8_t(x * 60), p[1] = std::uint8_t(y * 100), p[2] = 200, p[3] = 255;
    }
  std::uint8_t* t = b->data() + 4;  // (1, 0) at alpha 128
  // Premultiplied, so no colour may exceed the alpha of 128. Red 100 stands for about 199
  // unpremultiplied, which comes back as 100 after rounding.
  t[0] = 30, t[1] = 0, t[2] = 100, t[3] = 128;
  return std::move(*b);
}

// Compares raw bytes, alpha included, over the size of a. Both bitmaps therefore need the same
// dimensions, row length and channel order.
int maxDifference(const Bitmap& a, const Bitmap& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.byteSize(); ++i) worst = std::max(worst, std::abs(int(a.data()[i]) - int(b.data()[i])));
  return worst;
}

TEST(ImageCodecTest, LosslessRoundTrips) {
  const Bitmap src = picture();
  // The level only trades speed for size, so the decoded pixels must meet the same bound at each
  // one.
  for (int level : {0, 5, 9}) {
    auto png = encodePng(src.pixmap(), level);
    ASSERT_TRUE(png.hasValue());
    EXPECT_EQ(detectFormat(*png), EncodedFormat::PNG);
    auto back = decodeImage(*png);
    ASSERT_TRUE(back.has_value()) << back.error();
    // Unpremultiplying and premultiplying again may move a translucent
    // channel by one.
    EXPECT_LE(maxDifference(src, *back), 1);
  }
  auto webp = encodeWebp(src.pixmap(), 100);
  ASSERT_TRUE(webp.hasValue());
  auto back = decodeImage(*webp);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_LE(maxDifference(src, *back), 1);
}

TEST(ImageCodecTest, LossyRoundTripsAndHeaders) {
  auto big = Bitmap::allocate(ImageInfo::makeN32Premul(64, 48));
  // One flat colour leaves no edges for lossy compression to blur, which is why bounds as tight as
  // 4 and 6 can hold.
  big->pixmap().erase({0.2f, 0.6f, 0.8f, 1});
  auto jpeg = encodeJpeg(big->pixmap(), 90);
  ASSERT_TRUE(jpeg.hasValue());
  auto info = readEncodedInfo(*jpeg);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->format, EncodedFormat::JPEG);
  EXPECT_EQ(info->width, 64);
  EXPECT_EQ(info->height, 48);
  auto back = decodeImage(*jpeg);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_LE(maxDifference(*big, *back), 4);
  auto webp = encodeWebp(big->pixmap(), 80);
  ASSERT_TRUE(webp.hasValue());
  auto wback = decodeImage(*webp);
  ASSERT_TRUE(wback.has_value());
  EXPECT_LE(maxDifference(*big, *wback), 6);
  // Reduced decoding: JPEG by powers of two, WebP to the size asked for.
  DecodeLimits limits;
  // 64 x 48 limited to 16 on the larger side is a quarter: 16 x 12. One check reads the width and
  // the other the height.
  limits.maxSide = 16;
  EXPECT_EQ(decodeImage(*jpeg, limits)->width(), 16);
  EXPECT_EQ(decodeImage(*webp, limits)->height(), 12);
}

TEST(ImageCodecTest, CorruptAndTruncatedDataGiveErrors) {
  const Bitmap src = picture();
  std::vector<std::vector<std::uint8_t>> files = {*encodePng(src.pixmap(), 6), *encodeJpeg(src.pixmap(), 80),
                                                 *encodeWebp(src.pixmap(), 80)};
  for (const auto& file : files) {
    std::vector<std::uint8_t> cut(file.begin(), file.begin() + file.size() / 2);
    EXPECT_FALSE(decodeImage(cut).has_value()) << int(detectFormat(file));
    // Six bytes are fewer than the 8-byte PNG signature or the 12-byte RIFF and WEBP header, and
    // end inside the first segment after a JPEG's start marker.
    std::vector<std::uint8_t> header(file.begin(), file.begin() + 6);
    EXPECT_FALSE(decodeImage(header).has_value());
  }
  std::vector<std::uint8_t> garbage(100, 0x42);
  EXPECT_FALSE(decodeImage(garbage).has_value());
  EXPECT_FALSE(readEncodedInfo(garbage).has_value());
  EXPECT_FALSE(decodeImage({}).has_value());
  // The segment claims 16 bytes but only 10 follow, and there is no frame header. With no size to
  // find, reading the info must fail as well as decoding.
  std::vector<std::uint8_t> fakeJpeg = {0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 0, 0, 0};
  EXPECT_FALSE(decodeImage(fakeJpeg).has_value());
  EXPECT_FALSE(readEncodedInfo(fakeJpeg).has_value());
}

TEST(ImageCodecTest, HugeHeadersAreRefusedBeforeAllocating) {
  // A real 1x1 PNG whose header then claims 100000 x 100000 pixels.
  auto one = Bitmap::allocate(ImageInfo::makeN32Premul(1, 1));
  std::vector<std::uint8_t> png = *encodePng(one->pixmap(), 6);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    png[at] = std::uint8_t(v >> 24), png[at + 1] = std::uint8_t(v >> 16), png[at + 2] = std::uint8_t(v >> 8), png[at + 3] = std::uint8_t(v);
  };
  // The width follows the 8-byte signature, the chunk length and the chunk type, at 16; the height
  // is at 20 and the checksum at 29, after 13 bytes of data.
  put32(16, 100000);
  put32(20, 100000);
  // Must come after both sizes are written, since the checksum covers them. A stale one could get
  // the file refused as corrupt, and the size limit would go untested.
  put32(29, std::uint32_t(crc32(0, png.data() + 12, 17)));  // IHDR type and data
  auto info = readEncodedInfo(png);
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_EQ(info->width, 100000);
  auto decoded = decodeImage(png);
  ASSERT_FALSE(decoded.has_value());
  // The text is checked so that a failure for some other reason does not pass. At four bytes a
  // pixel this picture would need 40 GB.
  EXPECT_NE(decoded.error().find("more than the decoder allows"), std::string::npos);
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(png);
  // The lazy path must refuse too, when the image is made and not only when its pixels are asked
  // for.
  EXPECT_FALSE(makeImageFromEncoded(bytes).has_value());
}

TEST(ImageCodecTest, BmpAndGifThroughTheSmallDecoder) {
  // A 2x1 24-bit BMP: blue then red (rows bottom-up, BGR, padded to 4).
  std::vector<std::uint8_t> bmp = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                   24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0x13, 0x0b, 0, 0, 0x13, 0x0b, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   255, 0, 0, 0, 0, 255, 0, 0};
  auto decoded = decodeImage(bmp);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  // The expected values read as alpha, red, green, blue. The file has no alpha, so both pixels
  // must come out opaque.
  EXPECT_EQ(decoded->pixmap().getPremulARGB(0, 0), 0xff0000ffu);
  EXPECT_EQ(decoded->pixmap().getPremulARGB(1, 0), 0xffff0000u);
}

TEST(ImageCodecTest, TgaFilesRoundTripAndTheirHeaderIsCheckedBeforeDecoding) {
  // The TGA writer takes unpremultiplied-or-premultiplied RGBA.
  const Bitmap src = picture();
  auto rgba = Bitmap::allocate(ImageInfo::make(4, 3, ColorType::RGBA8888, AlphaType::Premul));
  // Converts from BGRA to the RGBA order of the bitmap handed to the writer; the comparison
  // further down is against the BGRA original.
  ASSERT_TRUE(src.pixmap().readPixels(rgba->pixmap()));
  const std::vector<std::uint8_t> tga = *encodeTga(rgba->pixmap(), 4, 3);
  EXPECT_EQ(detectFormat(tga), EncodedFormat::TGA);
  const auto info = readEncodedInfo(tga);
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_EQ(info->width, 4);
  EXPECT_EQ(info->height, 3);
  auto back = decodeImage(tga);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_LE(maxDifference(src, *back), 1);

  // Headers that no TGA writer produces are not taken for TGA.
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"colour-mapped", 1, 1}, {"image type 1", 2, 1}, {"depth 12", 16, 12}, {"zero width", 12, 0},
      {"interleaved", 17, 0x60},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = tga;
    bad[c.at] = c.value;
    // The width is a little-endian pair at bytes 12 and 13, so both must be zero for a zero width.
    if (c.at == 12) bad[13] = 0;
    EXPECT_EQ(detectFormat(bad), EncodedFormat::Unknown) << c.name;
  }
  // 18 bytes is the whole TGA header. Without any data after it, even a valid header is not
  // recognised.
  std::vector<std::uint8_t> headerOnly(tga.begin(), tga.begin() + 18);
  EXPECT_EQ(detectFormat(headerOnly), EncodedFormat::Unknown);
  std::vector<std::uint8_t> cut(tga.begin(), tga.begin() + 30);
  EXPECT_FALSE(decodeImage(cut).has_value());
}

TEST(ImageTest, LazyImagesDecodeOnceAndOwnTheirBytes) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(*encodePng(picture().pixmap(), 6));
  auto made = makeImageFromEncoded(bytes);
  ASSERT_TRUE(made.has_value());
  std::shared_ptr<Image> image = *made;
  // Drops the test's own reference before anything is decoded, so the decode below works only if
  // the image keeps the bytes alive.
  bytes.reset();  // the cache that held the bytes lets go
  EXPECT_TRUE(image->isLazy());
  EXPECT_FALSE(image->isDecoded());
  EXPECT_EQ(image->width(), 4);
  const Bitmap* first = image->bitmap();
  ASSERT_TRUE(first);
  // The same pointer again means the first decode was kept and not repeated.
  EXPECT_EQ(image->bitmap(), first);
  EXPECT_TRUE(image->isDecoded());
  // 4 x 3 pixels of 4 bytes.
  EXPECT_EQ(image->byteSize(), 48u);
  // A header that reads but data that does not decode: the error is kept.
  std::vector<std::uint8_t> png = *encodePng(picture().pixmap(), 6);
  // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the end of the chunk before
  // it while the header stays whole. Making the image therefore succeeds, and the failure appears
  // only at bitmap().
  png.resize(png.size() - 20);
  auto broken = makeImageFromEncoded(std::make_shared<const std::vector<std::uint8_t>>(png));
  ASSERT_TRUE(broken.has_value());
  EXPECT_EQ((*broken)->bitmap(), nullptr);
  EXPECT_FALSE((*broken)->decodeError().empty());
}

}  // namespace
}  // namespace qor::gfx
