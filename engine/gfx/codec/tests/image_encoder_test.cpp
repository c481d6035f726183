#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/core/pixel_convert.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/codec/tests/libjpeg_file.h"

namespace qor::gfx {
namespace {

TEST(TgaEncoderTest, HeaderAndPixelBytes) {
  // Premultiplied (R 64, G 32, B 16, A 128), then a transparent pixel whose
  // bytes stay as they are.
  std::vector<std::uint8_t> px = {64, 32, 16, 128, 9, 8, 7, 0};
  const Pixmap p(ImageInfo::make(2, 1, ColorType::RGBA8888, AlphaType::Premul), px.data(), 8);
  auto tga = encodeTga(p, 2, 1);
  ASSERT_TRUE(tga.hasValue());
  const std::vector<std::uint8_t> want = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28,
                                          31, 63, 127, 128, 7, 8, 9, 0};
  EXPECT_EQ(*tga, want);
  // Opaque pixmaps are copied unchanged (reordered to BGRA).
  const Pixmap opaque(ImageInfo::make(1, 1, ColorType::RGBA8888, AlphaType::Opaque), px.data(), 4);
  const auto copied = encodeTga(opaque, 1, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(copied->begin() + 18, copied->end()), (std::vector<std::uint8_t>{16, 32, 64, 128}));
  EXPECT_EQ(encodeTga(p, 0, 1)->size(), 18u);
}

TEST(TgaEncoderTest, RefusesWhatItCannotStore) {
  std::vector<std::uint8_t> px(8);
  const Pixmap bgra(ImageInfo::make(2, 1, ColorType::BGRA8888, AlphaType::Premul), px.data(), 8);
  auto a = encodeTga(bgra, 2, 1);
  ASSERT_FALSE(a.hasValue());
  EXPECT_EQ(a.error().id(), "ENCODE.IMAGE_TGA_REQUIRES_RGBA32");
  // The colour type is checked before the pixels.
  EXPECT_EQ(encodeTga(Pixmap(ImageInfo::make(2, 1, ColorType::BGRA8888, AlphaType::Premul), nullptr, 8), 2, 1)
                .error().id(),
            "ENCODE.IMAGE_TGA_REQUIRES_RGBA32");
  EXPECT_EQ(encodeTga(Pixmap(ImageInfo::make(2, 1, ColorType::RGBA8888, AlphaType::Premul), nullptr, 8), 2, 1)
                .error().id(),
            "ENCODE.IMAGE_READ_PIXELS_FAILED");
  // Sides of 65536 or more do not fit the 16-bit header fields.
  const Pixmap rgba(ImageInfo::make(2, 1, ColorType::RGBA8888, AlphaType::Premul), px.data(), 8);
  auto big = encodeTga(rgba, 65536, 1);
  ASSERT_FALSE(big.hasValue());
  EXPECT_EQ(big.error().id(), "ENCODE.OUTPUT_SIZE_EXCEEDS_MAX");
}

TEST(ImageEncoderTest, EmptyPixmapsFail) {
  const Pixmap none;
  EXPECT_EQ(encodePng(none, 6).error().id(), "ENCODE.IMAGE_PNG_FAILED");
  EXPECT_EQ(encodeJpeg(none, 90).error().id(), "ENCODE.IMAGE_JPEG_FAILED");
  EXPECT_EQ(encodeWebp(none, 90).error().id(), "ENCODE.IMAGE_WEBP_FAILED");
}

// Every four-byte layout of premultiplied or opaque pixels is read as it is
// stored: the JPEG is the one of its colour channels as packed RGB (alpha
// ignored, premultiplied colours as they are), byte for byte, with the
// channels in their places.
TEST(ImageEncoderTest, JpegOfEveryFourByteLayoutIsTheJpegOfItsColourChannels) {
  struct Layout {
    ColorType type;
    AlphaType alpha;
    int r, g, b;  // byte offsets of the colour channels
  };
  const Layout layouts[] = {{ColorType::BGRA8888, AlphaType::Premul, 2, 1, 0},
                            {ColorType::BGRA8888, AlphaType::Opaque, 2, 1, 0},
                            {ColorType::RGBA8888, AlphaType::Premul, 0, 1, 2},
                            {ColorType::RGB888x, AlphaType::Opaque, 0, 1, 2}};
  for (const unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    const int width = 17 + int(random() % 40), height = 9 + int(random() % 30);
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    for (auto& c : rgb) c = std::uint8_t(random());
    // The JPEG of the packed RGB rows, with the encoder's settings.
    const auto want = testing::libjpegFile(
        width, height, 3, [&](int y) { return rgb.data() + std::size_t(y) * std::size_t(width) * 3; },
        [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 80, TRUE); });
    for (const Layout& layout : layouts) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", layout " << int(layout.type) << "/" << int(layout.alpha));
      // Rows padded past their pixels, which the JPEG must not read.
      const std::size_t rowBytes = std::size_t(width) * 4 + 12;
      std::vector<std::uint8_t> px(rowBytes * std::size_t(height), 0xA5);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          std::uint8_t* p = px.data() + std::size_t(y) * rowBytes + std::size_t(x) * 4;
          const std::uint8_t* c = rgb.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
          p[layout.r] = c[0];
          p[layout.g] = c[1];
          p[layout.b] = c[2];
          // A premultiplied pixel's alpha is at least its channels.
          p[3] = layout.alpha == AlphaType::Premul ? std::max({c[0], c[1], c[2]}) : std::uint8_t(random());
        }
      }
      const Pixmap pixmap(ImageInfo::make(width, height, layout.type, layout.alpha), px.data(), rowBytes);
      const auto jpeg = encodeJpeg(pixmap, 80);
      ASSERT_TRUE(jpeg.hasValue());
      EXPECT_EQ(std::vector<std::uint8_t>(jpeg->begin(), jpeg->end()), want);
    }
  }
}

// A JPEG has no alpha: translucent pixels come out as if drawn over black,
// whatever the alpha type of the pixmap. The unpremultiplied pixels of an
// export's second pass (the image and mask of a colour-mask export) came
// out at their full colour, where the same page's plain export was
// flattened over black.
TEST(ImageEncoderTest, JpegOfUnpremultipliedPixelsIsTheJpegOfThemPremultiplied) {
  for (const unsigned seed : {4u, 5u, 6u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const int width = 1 + int(random() % 50), height = 1 + int(random() % 40);
    std::vector<std::uint8_t> straight(std::size_t(width) * std::size_t(height) * 4);
    std::vector<std::uint8_t> premultiplied(straight.size());
    for (std::size_t i = 0; i < straight.size(); i += 4) {
      // Opaque, transparent and translucent pixels.
      const unsigned kind = random() % 3;
      const unsigned a = kind == 0 ? 255u : kind == 1 ? 0u : 1u + random() % 254u;
      for (int c = 0; c < 3; ++c) {
        straight[i + c] = std::uint8_t(random());
        premultiplied[i + c] = premulByte(straight[i + c], a);
      }
      straight[i + 3] = premultiplied[i + 3] = std::uint8_t(a);
    }
    const std::size_t rowBytes = std::size_t(width) * 4;
    for (const int quality : {0, 80, 100}) {
      const auto want = encodeJpeg(
          Pixmap(ImageInfo::make(width, height, ColorType::RGBA8888, AlphaType::Premul), premultiplied.data(), rowBytes),
          quality);
      const auto got = encodeJpeg(
          Pixmap(ImageInfo::make(width, height, ColorType::RGBA8888, AlphaType::Unpremul), straight.data(), rowBytes),
          quality);
      ASSERT_TRUE(want.hasValue() && got.hasValue());
      EXPECT_EQ(*got, *want) << "quality " << quality;
    }
  }
}

TEST(ImageEncoderTest, PngLevelsAndWebpModes) {
  std::vector<std::uint8_t> px(64 * 64 * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t((i * 7) % 251 | 3);
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  const Pixmap p(ImageInfo::make(64, 64, ColorType::RGBA8888, AlphaType::Opaque), px.data(), 256);
  // Level 0 stores, level 9 compresses.
  EXPECT_GT(encodePng(p, 0)->size(), encodePng(p, 9)->size());
  // WebP quality 100 is lossless (VP8L chunk), below lossy (VP8 chunk).
  auto lossless = encodeWebp(p, 100);
  auto lossy = encodeWebp(p, 99);
  ASSERT_TRUE(lossless.hasValue() && lossy.hasValue());
  EXPECT_EQ(std::string(lossless->begin() + 12, lossless->begin() + 16), "VP8L");
  EXPECT_EQ(std::string(lossy->begin() + 12, lossy->begin() + 16), "VP8 ");
}

// PNG and lossless WebP files hold unpremultiplied colours: opaque pixels as
// they are, translucent ones divided by their alpha, transparent ones
// black; whatever the channel order and alpha type of the pixels.
TEST(ImageEncoderTest, LosslessFilesHoldTheUnpremultipliedColours) {
  struct Case {
    ColorType type;
    AlphaType alpha;
  };
  // Premultiplied RGBA: opaque (10, 20, 30), half (64, 32, 16) of (128, 64,
  // 32), transparent; the same pixels listed again in the stored order.
  const std::vector<std::uint8_t> rgba = {10, 20, 30, 255, 64, 32, 16, 128, 0, 0, 0, 0};
  const std::vector<std::uint8_t> bgra = {30, 20, 10, 255, 16, 32, 64, 128, 0, 0, 0, 0};
  const std::vector<std::uint8_t> unpremul = {10, 20, 30, 255, 128, 64, 32, 128, 0, 0, 0, 0};
  for (const Case& c : {Case{ColorType::RGBA8888, AlphaType::Premul}, Case{ColorType::BGRA8888, AlphaType::Premul},
                        Case{ColorType::RGBA8888, AlphaType::Unpremul}, Case{ColorType::BGRA8888, AlphaType::Opaque}}) {
    SCOPED_TRACE(::testing::Message() << "colour type " << int(c.type) << ", alpha type " << int(c.alpha));
    std::vector<std::uint8_t> px = c.type == ColorType::BGRA8888 ? bgra : rgba;
    if (c.alpha == AlphaType::Unpremul) px = unpremul;
    const Pixmap p(ImageInfo::make(3, 1, c.type, c.alpha), px.data(), 12);
    for (const auto& encoded : {encodePng(p, 6), encodeWebp(p, 100)}) {
      ASSERT_TRUE(encoded.hasValue());
      auto decoded = decodeImage(std::span(encoded->data(), encoded->size()));
      ASSERT_TRUE(decoded.has_value());
      const Pixmap& out = decoded->pixmap();
      const auto expect = [&](int x, Color4f want) {
        const Color4f got = out.getColor(x, 0);
        EXPECT_NEAR(got.r, want.r, 1.5f / 255.0f) << x;
        EXPECT_NEAR(got.g, want.g, 1.5f / 255.0f) << x;
        EXPECT_NEAR(got.b, want.b, 1.5f / 255.0f) << x;
        EXPECT_NEAR(got.a, want.a, 0.5f / 255.0f) << x;
      };
      expect(0, {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f});
      if (c.alpha == AlphaType::Opaque) {
        // Opaque pixmaps are taken as they are stored.
        expect(1, {64 / 255.0f, 32 / 255.0f, 16 / 255.0f, 1.0f});
        expect(2, {0.0f, 0.0f, 0.0f, 1.0f});
      } else {
        expect(1, {128 / 255.0f, 64 / 255.0f, 32 / 255.0f, 128 / 255.0f});
        EXPECT_EQ(out.getColor(2, 0).a, 0.0f);
      }
    }
  }
}

}  // namespace
}  // namespace qor::gfx
