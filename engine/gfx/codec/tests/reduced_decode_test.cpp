// Reduced decodes for drawn sizes: the step chosen for a drawn size, and a
// reduced JPEG taking the size of its DCT scale, a reduced PNG that of its
// box, not resampled.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/codec/encoded_image.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/codec/reduced_decode.h"

namespace qor::gfx {
namespace {

TEST(ReducedDecodeTest, TheSmallestStepThatKeepsTwiceTheDrawnSize) {
  struct Case {
    EncodedFormat format;
    int width, height;
    float drawnWidth, drawnHeight;
    int side;
  };
  for (const Case& c : {
           // A phone's portrait photo covered into 400 x 400: drawn 400 x
           // 533, so 1/2 (1512 x 2016); 1/4 would give 756 wide.
           Case{EncodedFormat::JPEG, 3024, 4032, 400.0f, 533.3f, 2016},
           Case{EncodedFormat::JPEG, 3024, 4032, 150.0f, 200.0f, 504},
           // Each direction counts: the narrow side needs 1/2 here.
           Case{EncodedFormat::JPEG, 4000, 1000, 100.0f, 240.0f, 2000},
           // A pixel to spare below each step's exact size: 800 / 4 = 200
           // keeps 199, too few for 2 x 100.
           Case{EncodedFormat::JPEG, 800, 800, 100.0f, 100.0f, 400},
           Case{EncodedFormat::JPEG, 800, 800, 99.0f, 99.0f, 200},
           // More than half the picture's pixels: the full decode.
           Case{EncodedFormat::JPEG, 3024, 4032, 800.0f, 1000.0f, 0},
           // A PNG and a WebP at the same steps.
           Case{EncodedFormat::PNG, 3024, 4032, 150.0f, 200.0f, 504},
           Case{EncodedFormat::WebP, 3024, 4032, 150.0f, 200.0f, 504},
           Case{EncodedFormat::WebP, 8064, 6048, 533.3f, 400.0f, 2016},
           // Formats that decode only in full, and sizes that ask for none.
           Case{EncodedFormat::GIF, 3024, 4032, 10.0f, 10.0f, 0},
           Case{EncodedFormat::BMP, 3024, 4032, 10.0f, 10.0f, 0},
           Case{EncodedFormat::JPEG, 3024, 4032, 0.0f, 0.0f, 0},
           Case{EncodedFormat::JPEG, 3024, 4032, 10.0f, -1.0f, 0},
       }) {
    EXPECT_EQ(reducedDecodeSide(c.format, c.width, c.height, c.drawnWidth, c.drawnHeight), c.side)
        << int(c.format) << " " << c.width << " x " << c.height << " drawn " << c.drawnWidth << " x " << c.drawnHeight;
  }
}

TEST(ReducedDecodeTest, AReducedJpegKeepsItsScaleAndTheFullImageStays) {
  // 257 x 131: a quarter is 64.25 x 32.75, which libjpeg rounds up.
  std::vector<std::uint8_t> px(257 * 131 * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i % 4 == 3 ? 255 : (i * 13) % 256);
  const Pixmap p(ImageInfo::make(257, 131, ColorType::RGBA8888, AlphaType::Opaque), px.data(), 257 * 4);
  auto jpeg = encodeJpeg(p, 90);
  ASSERT_TRUE(jpeg.hasValue());
  auto full = makeImageFromEncoded(std::make_shared<const std::vector<std::uint8_t>>(*jpeg));
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(encodedFormat(**full), EncodedFormat::JPEG);
  const auto reduced = makeReducedImage(**full, 257 / 4);
  ASSERT_TRUE(reduced);
  EXPECT_EQ(reduced->width(), 65);
  EXPECT_EQ(reduced->height(), 33);
  const Bitmap* pixels = reduced->bitmap();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->width(), 65);
  EXPECT_EQ(pixels->height(), 33);
  EXPECT_FALSE((*full)->isDecoded());
  // Nothing smaller to be had: at or beyond the full size, from pixels.
  EXPECT_FALSE(makeReducedImage(**full, 257));
  EXPECT_FALSE(makeReducedImage(**full, 0));
  EXPECT_FALSE(makeReducedImage(*Image::makeRasterCopy(p), 64));
}

TEST(ReducedDecodeTest, APictureBeyondTheSizeLimitStepsFromItsStoredSize) {
  // 800 x 600 limited to 420 x 315: the steps of 420 (105, 210) are not
  // the decoder's, which for 105 took 1/4, promoted to 1/8 unhalved (100 x
  // 75) where 1/8 halved (50 x 37) is what the drawing samples. The stored
  // size gives each drawn size the decode the picture gets within a limit.
  std::vector<std::uint8_t> px(800 * 600 * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i % 4 == 3 ? 255 : (i * 7) % 251);
  const Pixmap p(ImageInfo::make(800, 600, ColorType::RGBA8888, AlphaType::Opaque), px.data(), 800 * 4);
  const auto jpeg = std::make_shared<const std::vector<std::uint8_t>>(*encodeJpeg(p, 90));
  auto limited = makeImageFromEncoded(jpeg, DecodeLimits{.maxSide = 420});
  auto whole = makeImageFromEncoded(jpeg);
  ASSERT_TRUE(limited.has_value() && whole.has_value());
  EXPECT_EQ((*limited)->width(), 420);
  EXPECT_EQ((*limited)->encodedWidth(), 800);
  EXPECT_EQ((*limited)->encodedHeight(), 600);
  EXPECT_EQ((*whole)->encodedWidth(), 800);
  struct Case {
    float drawnWidth, drawnHeight;
    int side, reducedWidth;
  };
  for (const Case& c : {Case{40.0f, 30.0f, 100, 50}, Case{90.0f, 60.0f, 200, 100}, Case{100.0f, 75.0f, 400, 200}}) {
    const Image& image = **limited;
    const int side =
        reducedDecodeSide(encodedFormat(image), image.encodedWidth(), image.encodedHeight(), c.drawnWidth, c.drawnHeight);
    EXPECT_EQ(side, c.side) << c.drawnWidth;
    const auto reduced = makeReducedImage(image, side, true);
    ASSERT_TRUE(reduced) << c.drawnWidth;
    EXPECT_EQ(reduced->width(), c.reducedWidth) << c.drawnWidth;
    EXPECT_EQ(reduced->encodedWidth(), 800);
    EXPECT_EQ(makeReducedImage(**whole, side, true)->width(), c.reducedWidth) << c.drawnWidth;
  }
}

TEST(ReducedDecodeTest, AReducedPngKeepsItsBoxAndTheFullImageStays) {
  // 257 x 131 by blocks of 4 (65 x 33, the last ones partial), or of 8 when
  // halved (33 x 17); whether the header says it is opaque follows its
  // samples.
  std::vector<std::uint8_t> px(257 * 131 * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i % 4 == 3 ? 255 : (i * 13) % 256);
  for (const AlphaType alpha : {AlphaType::Opaque, AlphaType::Unpremul}) {
    // (A file of opaque pixels is written without alpha.)
    px[3] = alpha == AlphaType::Opaque ? 255 : 128;
    const Pixmap p(ImageInfo::make(257, 131, ColorType::RGBA8888, alpha), px.data(), 257 * 4);
    auto png = encodePng(p, 1);
    ASSERT_TRUE(png.hasValue());
    auto full = makeImageFromEncoded(std::make_shared<const std::vector<std::uint8_t>>(*png));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ((*full)->encodedOpaque(), alpha == AlphaType::Opaque);
    for (const bool halved : {false, true}) {
      const auto reduced = makeReducedImage(**full, 257 / 4, halved);
      ASSERT_TRUE(reduced);
      EXPECT_EQ(reduced->width(), halved ? 33 : 65);
      EXPECT_EQ(reduced->height(), halved ? 17 : 33);
      const Bitmap* pixels = reduced->bitmap();
      ASSERT_NE(pixels, nullptr);
      EXPECT_EQ(pixels->width(), reduced->width());
      EXPECT_EQ(pixels->height(), reduced->height());
    }
    EXPECT_FALSE((*full)->isDecoded());
  }
}

}  // namespace
}  // namespace qor::gfx
