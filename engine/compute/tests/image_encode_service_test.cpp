// Encoding pixel buffers through the service: every format round trips,
// raw pixels are shared, and bad requests come back as errors.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

#include "engine/compute/image_encode_service.h"
#include "engine/gfx/image_codec.h"
#include "engine/gfx/pixmap.h"

namespace qor::encode {
namespace {

using types::MimeType;

types::Data dataOf(const std::vector<std::uint8_t>& bytes) {
  auto copy = std::make_unique<std::byte[]>(bytes.size());
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  return types::Data(std::move(copy), std::uint32_t(bytes.size()));
}

std::span<const std::uint8_t> spanOf(const types::Data& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.bytes.get()), data.size};
}

// 8 x 4 opaque RGBA: the left half red, the right half blue.
std::vector<std::uint8_t> halves(int width = 8, int height = 4) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool left = x < width / 2;
      px.insert(px.end(), {std::uint8_t(left ? 255 : 0), 0, std::uint8_t(left ? 0 : 255), 255});
    }
  }
  return px;
}

const gfx::ImageInfo kInfo = gfx::ImageInfo::make(8, 4, gfx::ColorType::RGBA8888, gfx::AlphaType::Premul);

TEST(ImageEncodeServiceTest, RawPixelsAreSharedNotCopied) {
  const ImageEncodeService service;
  const types::Data pixels = dataOf({1, 2, 3});  // any size, any info
  const auto out = service.encode(pixels, gfx::ImageInfo{}, {.mimeType = MimeType::OctetStream});
  ASSERT_TRUE(out.hasValue());
  EXPECT_EQ(out->bytes.get(), pixels.bytes.get());
  EXPECT_EQ(out->size, 3u);
}

TEST(ImageEncodeServiceTest, EveryFormatRoundTrips) {
  struct Case {
    MimeType type;
    gfx::EncodedFormat format;
    int tolerance;
  };
  const Case cases[] = {
      {MimeType::ImagePng, gfx::EncodedFormat::PNG, 0},
      {MimeType::ImageJpeg, gfx::EncodedFormat::JPEG, 40},
      {MimeType::ImageWebp, gfx::EncodedFormat::WebP, 0},  // quality 1: lossless
      {MimeType::ImageTga, gfx::EncodedFormat::TGA, 0},
  };
  const ImageEncodeService service;
  const types::Data pixels = dataOf(halves());
  for (const Case& c : cases) {
    SCOPED_TRACE(types::mimeTypeToString(c.type));
    const ImageEncodeOptions options{.width = 8, .height = 4, .mimeType = c.type};
    const auto file = service.encode(pixels, kInfo, options);
    ASSERT_TRUE(file.hasValue()) << file.error().id();
    EXPECT_NE(file->bytes.get(), pixels.bytes.get());
    const auto info = gfx::readEncodedInfo(spanOf(*file));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->format, c.format);
    const auto decoded = gfx::decodeImage(spanOf(*file));
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->width(), 8);
    ASSERT_EQ(decoded->height(), 4);
    // Premultiplied BGRA: a red pixel on the left, a blue one on the right.
    const std::uint8_t* left = decoded->pixmap().row(1) + 1 * 4;
    const std::uint8_t* right = decoded->pixmap().row(2) + 6 * 4;
    EXPECT_NEAR(left[2], 255, c.tolerance);
    EXPECT_NEAR(left[0], 0, c.tolerance);
    EXPECT_NEAR(right[0], 255, c.tolerance);
    EXPECT_NEAR(right[2], 0, c.tolerance);
  }
}

TEST(ImageEncodeServiceTest, TheStrideFactorSpacesTheRows) {
  // Rows 16 pixels apart of which the first 8 are the image.
  const std::vector<std::uint8_t> wide = halves(16, 4);
  std::vector<std::uint8_t> expected;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const std::uint8_t* p = wide.data() + (y * 16 + x) * 4;
      expected.insert(expected.end(), {p[2], p[1], p[0], p[3]});  // TGA writes blue, green, red, alpha
    }
  }
  const auto file = ImageEncodeService().encode(
      dataOf(wide), kInfo, {.width = 8, .height = 4, .strideFactor = 2, .mimeType = MimeType::ImageTga});
  ASSERT_TRUE(file.hasValue());
  const auto bytes = spanOf(*file);
  ASSERT_EQ(bytes.size(), 18u + 8u * 4u * 4u);
  EXPECT_EQ(bytes[2], 2);     // uncompressed true colour
  EXPECT_EQ(bytes[12], 8);    // width
  EXPECT_EQ(bytes[14], 4);    // height
  EXPECT_EQ(bytes[16], 32);   // bits per pixel
  EXPECT_EQ(bytes[17], 0x20); // top-left origin
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 18, bytes.end()), expected);
}

TEST(ImageEncodeServiceTest, BadRequestsAreErrors) {
  const ImageEncodeService service;
  const types::Data pixels = dataOf(halves());
  const auto unknown = service.encode(pixels, kInfo, {.width = 8, .mimeType = MimeType::Pdf});
  ASSERT_FALSE(unknown.hasValue());
  EXPECT_EQ(unknown.error().id(), "ENCODE.IMAGE_UNKNOWN_MIME");
  EXPECT_NE(unknown.error().entries()[0].info.message.find("application/pdf"), std::string::npos);

  const gfx::ImageInfo bgra = gfx::ImageInfo::make(8, 4, gfx::ColorType::BGRA8888, gfx::AlphaType::Premul);
  EXPECT_EQ(service.encode(pixels, bgra, {.width = 8, .mimeType = MimeType::ImageTga}).error().id(),
            "ENCODE.IMAGE_TGA_REQUIRES_RGBA32");

  // Rows that would reach past the buffer are refused, not read.
  const types::Data shortBuffer = dataOf(std::vector<std::uint8_t>(8 * 4 * 4 - 1));
  EXPECT_EQ(service.encode(shortBuffer, kInfo, {.width = 8, .mimeType = MimeType::ImagePng}).error().id(),
            "ENCODE.PIXEL_BUFFER_UNEXPECTED_SIZE");
  EXPECT_EQ(service.encode(pixels, kInfo, {.width = 8, .strideFactor = 2, .mimeType = MimeType::ImagePng}).error().id(),
            "ENCODE.PIXEL_BUFFER_UNEXPECTED_SIZE");
  EXPECT_EQ(service.encode(pixels, kInfo, {.width = 4, .mimeType = MimeType::ImagePng}).error().id(),
            "ENCODE.PIXEL_BUFFER_UNEXPECTED_SIZE");
}

TEST(ImageEncodeServiceDeathTest, EncodingRawPixelsAsAFileIsAProgrammingFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<std::uint8_t> px = halves();
  const gfx::Pixmap pixmap(kInfo, px.data(), 32);
  EXPECT_DEATH((void)encodePixmap(pixmap, {.mimeType = MimeType::OctetStream}),
               "encode\\(Data\\) should be called instead to avoid copying the pixel data.");
}

}  // namespace
}  // namespace qor::encode
