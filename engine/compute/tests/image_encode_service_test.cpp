// Encoding pixels through the service: every format round trips, raw
// pixels are shared, a buffer and a pixmap of the same pixels give the same
// file, settings out of range are taken as the nearer end, and bad requests
// come back as errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "engine/compute/image_encode_service.h"
#include "engine/gfx/codec/icc_profile.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/core/pixmap.h"

namespace qor::encode {
namespace {

using types::MimeType;

// Copies the bytes into fresh storage that the returned Data owns, so a test can pass a temporary
// vector and still compare storage addresses afterwards.
types::Data dataOf(const std::vector<std::uint8_t>& bytes) {
  auto copy = std::make_unique<std::byte[]>(bytes.size());
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  return types::Data(std::move(copy), std::uint32_t(bytes.size()));
}

// Only a view: the Data has to outlive the span, so callers keep the encoded file in a local
// variable while they read it.
std::span<const std::uint8_t> spanOf(const types::Data& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.bytes.get()), data.size};
}

// 8 x 4 opaque RGBA: the left half red, the right half blue.
std::vector<std::uint8_t> halves(int width = 8, int height = 4) {
  // Alpha is 255 throughout, so the same bytes are valid as premultiplied and as unpremultiplied
  // pixels. That lets kInfo call them Premul without any conversion changing the values that come
  // back.
  std::vector<std::uint8_t> px;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The split follows the width: at 8, columns 0 to 3 are red and 4 to 7 blue; at 16, the
      // first 8 columns are all red.
      const bool left = x < width / 2;
      px.insert(px.end(), {std::uint8_t(left ? 255 : 0), 0, std::uint8_t(left ? 0 : 255), 255});
    }
  }
  return px;
}

const gfx::ImageInfo kInfo = gfx::ImageInfo::make(8, 4, gfx::ColorType::RGBA8888, gfx::AlphaType::Premul);

TEST(ImageEncodeServiceTest, RawPixelsAreSharedNotCopied) {
  const ImageEncodeService service;
  // Three bytes are not even one RGBA pixel and the info is a default one, so success here shows
  // that the raw path does not check the buffer against a layout.
  const types::Data pixels = dataOf({1, 2, 3});  // any size, any info
  const auto out = service.encode(pixels, gfx::ImageInfo{}, {.mimeType = MimeType::OctetStream});
  ASSERT_TRUE(out.hasValue());
  // Equal addresses prove the sharing; comparing contents would also pass for a copy.
  EXPECT_EQ(out->bytes.get(), pixels.bytes.get());
  EXPECT_EQ(out->size, 3u);
}

TEST(ImageEncodeServiceTest, EveryFormatRoundTrips) {
  struct Case {
    MimeType type;
    gfx::EncodedFormat format;
    // Largest accepted difference per channel. JPEG is lossy, so it gets 40 levels, while the
    // other rows must return the exact values.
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
    // An ASSERT leaves the whole test function, so a failure for one format also skips the formats
    // after it in the table.
    ASSERT_TRUE(file.hasValue()) << file.error().id();
    EXPECT_NE(file->bytes.get(), pixels.bytes.get());
    // Checks the format found in the file itself, since a file written by the wrong encoder could
    // still decode to the right colours.
    const auto info = gfx::readEncodedInfo(spanOf(*file));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->format, c.format);
    const auto decoded = gfx::decodeImage(spanOf(*file));
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->width(), 8);
    ASSERT_EQ(decoded->height(), 4);
    // Premultiplied BGRA: a red pixel on the left, a blue one on the right.
    const std::uint8_t* left = decoded->pixmap().row(1) + 1 * 4;
    // Columns 1 and 6 both lie away from the colour edge between columns 3 and 4, where lossy
    // compression mixes red and blue most.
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
      // Source rows are 16 pixels wide, so row 1 starts at byte 64. Stepping by 8 pixels instead
      // would land on byte 32, the blue half of row 0, and the comparison would fail because every
      // expected pixel is red.
      const std::uint8_t* p = wide.data() + (y * 16 + x) * 4;
      expected.insert(expected.end(), {p[2], p[1], p[0], p[3]});  // TGA writes blue, green, red, alpha
    }
  }
  const auto file = ImageEncodeService().encode(
      dataOf(wide), kInfo, {.width = 8, .height = 4, .strideFactor = 2, .mimeType = MimeType::ImageTga});
  ASSERT_TRUE(file.hasValue());
  const auto bytes = spanOf(*file);
  // 18 header bytes plus 128 pixel bytes make 146, which leaves no room for an identifier field or
  // a footer. It is an ASSERT because the fixed indexes below rely on this size.
  ASSERT_EQ(bytes.size(), 18u + 8u * 4u * 4u);
  EXPECT_EQ(bytes[2], 2);     // uncompressed true colour
  EXPECT_EQ(bytes[12], 8);    // width
  EXPECT_EQ(bytes[14], 4);    // height
  EXPECT_EQ(bytes[16], 32);   // bits per pixel
  // 0x28 is 0x20, the bit for a top row stored first, plus 8 in the low bits for the alpha depth.
  EXPECT_EQ(bytes[17], 0x28); // top-left origin, 8 alpha bits
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 18, bytes.end()), expected);
}

TEST(ImageEncodeServiceTest, BadRequestsAreErrors) {
  const ImageEncodeService service;
  const types::Data pixels = dataOf(halves());
  const auto unknown = service.encode(pixels, kInfo, {.width = 8, .mimeType = MimeType::Pdf});
  ASSERT_FALSE(unknown.hasValue());
  EXPECT_EQ(unknown.error().id(), "ENCODE.IMAGE_UNKNOWN_MIME");
  // The message has to name the refused type, so that a caller can tell which request failed.
  EXPECT_NE(unknown.error().entries()[0].info.message.find("application/pdf"), std::string::npos);

  // The layout matches kInfo in everything but the channel order, so that order alone causes the
  // refusal.
  const gfx::ImageInfo bgra = gfx::ImageInfo::make(8, 4, gfx::ColorType::BGRA8888, gfx::AlphaType::Premul);
  EXPECT_EQ(service.encode(pixels, bgra, {.width = 8, .mimeType = MimeType::ImageTga}).error().id(),
            "ENCODE.IMAGE_TGA_REQUIRES_RGBA32");

  // Rows that would reach past the buffer are refused, not read.
  const types::Data shortBuffer = dataOf(std::vector<std::uint8_t>(8 * 4 * 4 - 1));
  EXPECT_EQ(service.encode(shortBuffer, kInfo, {.width = 8, .mimeType = MimeType::ImagePng}).error().id(),
            "ENCODE.PIXEL_BUFFER_UNEXPECTED_SIZE");
  // A factor of 2 puts rows 64 bytes apart, so the third would start at byte 128, just where the
  // buffer ends.
  EXPECT_EQ(service.encode(pixels, kInfo, {.width = 8, .strideFactor = 2, .mimeType = MimeType::ImagePng}).error().id(),
            "ENCODE.PIXEL_BUFFER_UNEXPECTED_SIZE");
  // Width 4 puts rows 16 bytes apart while the info's 8 pixels need 32. The last row would end at
  // byte 80, inside the buffer, yet the request is still refused because the layout does not fit
  // the image.
  EXPECT_EQ(service.encode(pixels, kInfo, {.width = 4, .mimeType = MimeType::ImagePng}).error().id(),
            "ENCODE.PIXEL_BUFFER_UNEXPECTED_SIZE");
}

std::vector<std::uint8_t> bytesOf(const types::Data& data) {
  const auto span = spanOf(data);
  return {span.begin(), span.end()};
}

// The buffer form reads the rows the options lay out; the pixmap form takes
// the pixmap's own. Raw pixels: the buffer as it is, or the pixmap's pixels
// as unpremultiplied RGBA, which these are already.
TEST(ImageEncodeServiceTest, ABufferAndAPixmapOfTheSamePixelsGiveTheSameFile) {
  const MimeType types[] = {MimeType::ImagePng, MimeType::ImageJpeg, MimeType::ImageWebp, MimeType::ImageTga,
                            MimeType::OctetStream};
  // The fixed seed repeats the same rounds on every run, so the round number in the trace is
  // enough to find a failing case again.
  std::mt19937 random(20261229);
  const ImageEncodeService service;
  for (int round = 0; round < 60; ++round) {
    const int width = int(random() % 17) + 1;
    const int height = int(random() % 9) + 1;
    const int strideFactor = int(random() % 2) + 1;
    std::vector<std::uint8_t> bytes(std::size_t(width * strideFactor * height * 4));
    for (auto& byte : bytes) byte = std::uint8_t(random());
    // Random bytes often have a colour above their alpha, which premultiplied pixels cannot have,
    // so the info has to say Unpremul.
    const gfx::ImageInfo info = gfx::ImageInfo::make(width, height, gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul);
    std::uniform_real_distribution<float> quality(-0.5f, 1.5f);
    // Members of a braced list are evaluated in order, so the random draws keep their sequence;
    // adding or moving one changes the later cases. The qualities run from -0.5 to 1.5 and the PNG
    // level from -3 to 12, past both ends, so both forms must also agree on how they limit
    // settings.
    ImageEncodeOptions options{.width = width,
                               .height = height,
                               .strideFactor = strideFactor,
                               .mimeType = types[random() % std::size(types)],
                               .jpegQuality = quality(random),
                               .webpQuality = quality(random),
                               .pngCompressionLevel = int(random() % 16) - 3};
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << width << " x " << height << " x "
                                      << strideFactor << " " << types::mimeTypeToString(options.mimeType));
    const auto fromBuffer = service.encode(dataOf(bytes), info, options);
    // The pixmap views the vector's memory with the same row step, gaps included, so the bytes
    // must stay alive and unchanged until it has been encoded.
    const gfx::Pixmap pixmap(info, bytes.data(), std::size_t(width * strideFactor * 4));
    if (options.mimeType == MimeType::OctetStream) {
      // The pixmap form drops the gaps between rows.
      options.strideFactor = 1;
    }
    const auto fromPixmap = service.encode(pixmap, options);
    ASSERT_TRUE(fromBuffer.hasValue()) << fromBuffer.error().id();
    ASSERT_TRUE(fromPixmap.hasValue()) << fromPixmap.error().id();
    if (options.mimeType == MimeType::OctetStream) {
      // Rebuilds the pixels without gaps. With width 3 and factor 2 each row takes 24 bytes, of
      // which the first 12 are kept.
      std::vector<std::uint8_t> rows;
      for (int y = 0; y < height; ++y) {
        const auto* row = bytes.data() + std::size_t(y * width * strideFactor * 4);
        rows.insert(rows.end(), row, row + width * 4);
      }
      EXPECT_EQ(bytesOf(*fromPixmap), rows);
      EXPECT_EQ(bytesOf(*fromBuffer), bytes);
    } else {
      // The gaps hold random bytes too, so a form that read them as pixels would produce a
      // different file.
      EXPECT_EQ(bytesOf(*fromPixmap), bytesOf(*fromBuffer));
    }
  }
}

TEST(ImageEncodeServiceTest, SettingsOutsideTheirRangeAreTakenAsTheNearerEnd) {
  // NaN has no nearer end and fails every ordered comparison, so a plain clamp can let it through.
  // The table expects it to act as 1.0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    MimeType type;
    ImageEncodeOptions given;
    ImageEncodeOptions same;
  };
  const Case cases[] = {
      {MimeType::ImageJpeg, {.jpegQuality = 1.7f}, {.jpegQuality = 1.0f}},
      {MimeType::ImageJpeg, {.jpegQuality = -1.0f}, {.jpegQuality = 0.0f}},
      {MimeType::ImageJpeg, {.jpegQuality = nan}, {.jpegQuality = 1.0f}},
      {MimeType::ImageWebp, {.webpQuality = 3.0f}, {.webpQuality = 1.0f}},
      {MimeType::ImageWebp, {.webpQuality = -0.2f}, {.webpQuality = 0.0f}},
      {MimeType::ImagePng, {.pngCompressionLevel = 12}, {.pngCompressionLevel = 9}},
      {MimeType::ImagePng, {.pngCompressionLevel = -4}, {.pngCompressionLevel = 0}},
  };
  std::vector<std::uint8_t> px = halves();
  const gfx::Pixmap pixmap(kInfo, px.data(), 32);
  const ImageEncodeService service;
  // Taken by value because the loop writes the MIME type into both option sets, while the table is
  // const.
  for (Case c : cases) {
    SCOPED_TRACE(::testing::Message() << types::mimeTypeToString(c.type) << " " << c.given.jpegQuality << " "
                                      << c.given.webpQuality << " " << c.given.pngCompressionLevel);
    c.given.mimeType = c.same.mimeType = c.type;
    const auto given = service.encode(pixmap, c.given);
    const auto same = service.encode(pixmap, c.same);
    ASSERT_TRUE(given.hasValue() && same.hasValue());
    EXPECT_EQ(bytesOf(*given), bytesOf(*same));
  }
}

TEST(ImageEncodeServiceTest, ThePixmapFormCarriesTheProfileAndTheCallersName) {
  std::vector<std::uint8_t> px = halves();
  const gfx::Pixmap pixmap(kInfo, px.data(), 32);
  const ImageEncodeService service;
  for (const MimeType type : {MimeType::ImagePng, MimeType::ImageJpeg, MimeType::ImageWebp}) {
    SCOPED_TRACE(types::mimeTypeToString(type));
    const auto plain = service.encode(pixmap, {.mimeType = type});
    // No width or height is given here: the pixmap form takes the size from the pixmap.
    const auto profiled = service.encode(pixmap, {.mimeType = type, .colorProfile = gfx::displayP3IccProfile()});
    ASSERT_TRUE(plain.hasValue() && profiled.hasValue());
    // 100 bytes is a lower bound, not the profile's size; PNG stores its profile compressed, so
    // the growth differs between formats.
    EXPECT_GE(profiled->size, plain->size + 100) << "the profile is in the file";
  }
  // A type without an encoder is named by its table text, "unknown" for a
  // value without a row.
  for (const auto& [type, name] : {std::pair{MimeType::Unknown, "unknown"}, std::pair{MimeType::ImageGif, "image/gif"}}) {
    const auto refused = service.encode(pixmap, {.mimeType = type});
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(refused.error().id(), "ENCODE.IMAGE_UNKNOWN_MIME");
    // The whole text is compared, including the line break that getMessage puts at the end.
    EXPECT_EQ(refused.error().getMessage(), std::string("Unknown MIME type for image encoding: ") + name + "\n");
  }
}

TEST(ImageEncodeServiceDeathTest, EncodingRawPixelsAsAFileIsAProgrammingFault) {
  // In this style the child process starts the test program again and runs this test from its
  // beginning, instead of only forking, which is more reliable when other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<std::uint8_t> px = halves();
  const gfx::Pixmap pixmap(kInfo, px.data(), 32);
  // The service accepts a pixmap with OctetStream, as the random rounds show, but this free
  // function ends the process. The expected text is a regular expression, hence the escaped
  // parentheses.
  EXPECT_DEATH((void)encodePixmap(pixmap, {.mimeType = MimeType::OctetStream}),
               "encode\\(Data\\) should be called instead to avoid copying the pixel data.");
}

}  // namespace
}  // namespace qor::encode
