#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/core/color4f.h"
#include "engine/gfx/effects/image.h"
#include "engine/gfx/core/pixmap.h"

namespace qor::gfx {
namespace {

// The bytes each stored colour becomes: the colour made valid (alpha within
// 0 to 1, channels within alpha, non-finite as 0), then rounded by
// Color4f::toARGB, in BGRA order.
TEST(EffectImageTest, ToBitmapRoundsAsColoursDoAndKeepsChannelsWithinAlpha) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    Color4f stored;
    Color4f valid;
  };
  const std::vector<Case> cases = {
      {{0.2f, 0.4f, 0.6f, 1.0f}, {0.2f, 0.4f, 0.6f, 1.0f}},
      // Exactly half a step: rounded away from zero.
      {{0.5f / 255.0f, 1.5f / 255.0f, 2.5f / 255.0f, 1.0f}, {0.5f / 255.0f, 1.5f / 255.0f, 2.5f / 255.0f, 1.0f}},
      // Just under half a step stays down.
      {{0.4999f / 255.0f, 127.4999f / 255.0f, 0.0f, 1.0f}, {0.4999f / 255.0f, 127.4999f / 255.0f, 0.0f, 1.0f}},
      {{0.9f, 0.1f, 0.3f, 0.5f}, {0.5f, 0.1f, 0.3f, 0.5f}},
      {{-1.0f, 2.0f, nan, 1.5f}, {0.0f, 1.0f, 0.0f, 1.0f}},
      {{0.5f, 0.5f, 0.5f, nan}, {0.0f, 0.0f, 0.0f, 0.0f}},
      {{inf, -inf, 0.25f, 0.75f}, {0.0f, 0.0f, 0.25f, 0.75f}},
  };
  EffectImage image(int(cases.size()), 1);
  for (std::size_t i = 0; i < cases.size(); ++i) image.at(int(i), 0) = cases[i].stored;
  const auto bitmap = image.toBitmap();
  ASSERT_TRUE(bitmap.has_value());
  const auto* bytes = static_cast<const std::uint8_t*>(bitmap->pixmap().addr());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ColorARGB want = cases[i].valid.toARGB();
    const std::uint8_t* px = bytes + i * 4;
    EXPECT_EQ(px[0], colorB(want)) << "case " << i;
    EXPECT_EQ(px[1], colorG(want)) << "case " << i;
    EXPECT_EQ(px[2], colorR(want)) << "case " << i;
    EXPECT_EQ(px[3], colorA(want)) << "case " << i;
  }
}

// Premultiplied BGRA (the surfaces' own format) reads the same colours as
// the same pixels in other layouts, and every byte survives the trip back.
TEST(EffectImageTest, FromPixmapReadsEveryLayoutAlikeAndRoundTrips) {
  const std::vector<std::uint32_t> argb = {0xff000000u, 0xffffffffu, 0x80402010u, 0x00000000u, 0x7f7f017eu,
                                           0xfe01fd02u};
  const int w = int(argb.size());
  std::vector<std::uint8_t> bgra(argb.size() * 4), rgba(argb.size() * 4);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint32_t c = argb[i];
    const std::uint8_t a = c >> 24, r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
    bgra[i * 4 + 0] = b, bgra[i * 4 + 1] = g, bgra[i * 4 + 2] = r, bgra[i * 4 + 3] = a;
    rgba[i * 4 + 0] = r, rgba[i * 4 + 1] = g, rgba[i * 4 + 2] = b, rgba[i * 4 + 3] = a;
  }
  const EffectImage fromBgra = EffectImage::fromPixmap(Pixmap(ImageInfo::makeN32Premul(w, 1), bgra.data(), bgra.size()));
  const EffectImage fromRgba = EffectImage::fromPixmap(
      Pixmap(ImageInfo{w, 1, ColorType::RGBA8888, AlphaType::Premul}, rgba.data(), rgba.size()));
  ASSERT_EQ(fromBgra.pixels.size(), argb.size());
  for (int x = 0; x < w; ++x) {
    EXPECT_EQ(fromBgra.at(x, 0), fromRgba.at(x, 0)) << x;
    EXPECT_EQ(fromBgra.at(x, 0), Color4f::fromARGB(argb[std::size_t(x)])) << x;
  }
  const auto back = fromBgra.toBitmap();
  ASSERT_TRUE(back.has_value());
  const auto* bytes = static_cast<const std::uint8_t*>(back->pixmap().addr());
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + bgra.size()), bgra);
}

}  // namespace
}  // namespace qor::gfx
