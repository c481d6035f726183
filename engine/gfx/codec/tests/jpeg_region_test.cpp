// A region of a JPEG's decode: the pixels of the whole decode there, at
// every scale, turned by every orientation, resampled as the rows come or
// not, for every sampling of the chroma, with restart markers and in
// several scans; and a region outside the pixels is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "engine/gfx/codec/jpeg_decoding.h"
#include "engine/gfx/codec/tests/libjpeg_file.h"

namespace qor::gfx::jpeg_region_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What one seed draws: the picture, how it is written and how it is decoded.
struct Case {
  int width = 0, height = 0, components = 3;
  // The luma's sampling factors over the chroma's (1 x 1 for 4:4:4).
  int h = 1, v = 1;
  int restartRows = 0;
  bool progressive = false;
  ExifOrientation orientation = kUpright;
  // 0: the stored size; else the longer side asked for, kept at the DCT
  // scale, resampled to exactly it, or halved.
  int maxSide = 0;
  enum class Reduce { Scale, Resample, Halve } reduce = Reduce::Scale;
};

Case drawCase(std::mt19937& rng) {
  Case c;
  c.width = 16 + int(rng() % 620), c.height = 16 + int(rng() % 620);
  constexpr std::array<std::array<int, 2>, 6> kSampling{{{1, 1}, {2, 2}, {2, 1}, {1, 2}, {4, 1}, {4, 2}}};
  const auto sampling = kSampling[rng() % kSampling.size()];
  c.h = sampling[0], c.v = sampling[1];
  const unsigned kind = rng() % 10;
  c.components = kind == 0 ? 1 : kind == 1 ? 4 : 3;
  c.restartRows = rng() % 3 == 0 ? 1 + int(rng() % 3) : 0;
  c.progressive = rng() % 3 == 0;
  c.orientation = ExifOrientation(1 + rng() % 8);
  const unsigned scale = rng() % 5;
  const int side = std::max(c.width, c.height);
  c.maxSide = scale == 0 ? 0 : std::max(1, side * int(1 + rng() % 15) / 16 >> (scale - 1));
  c.reduce = Case::Reduce(rng() % 3);
  return c;
}

// Smooth light with a ripple and noise in every channel, so that the
// chroma's upsampling at a crop's edge shows.
Bytes jpegOf(const Case& c, std::mt19937& rng) {
  const int channels = c.components;
  std::vector<JSAMPLE> samples(std::size_t(c.width) * std::size_t(c.height) * std::size_t(channels));
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      for (int k = 0; k < channels; ++k) {
        const int ripple = ((x * (k + 3) + y * (5 - k)) / 7) % 2 == 0 ? 40 : -40;
        const int value = 128 + (x * 90) / c.width - (y * 60) / c.height + ripple + int(rng() % 48) - 24;
        samples[(std::size_t(y) * std::size_t(c.width) + std::size_t(x)) * std::size_t(channels) + std::size_t(k)] =
            JSAMPLE(std::clamp(value, 0, 255));
      }
    }
  }
  const Bytes plain = testing::libjpegFile(
      c.width, c.height, channels,
      [&](int y) { return samples.data() + std::size_t(y) * std::size_t(c.width) * std::size_t(channels); },
      [&](jpeg_compress_struct& cinfo) {
        if (channels == 3) {
          cinfo.comp_info[0].h_samp_factor = c.h;
          cinfo.comp_info[0].v_samp_factor = c.v;
        }
        cinfo.restart_in_rows = c.restartRows;
        if (c.progressive) jpeg_simple_progression(&cinfo);
      });
  return c.orientation == kUpright ? plain : testing::withOrientation(plain, c.orientation);
}

DecodeLimits limitsOf(const Case& c) {
  DecodeLimits limits{.maxSide = c.maxSide};
  limits.keepJpegScale = c.maxSide > 0 && c.reduce != Case::Reduce::Resample;
  limits.halveJpegScale = c.maxSide > 0 && c.reduce == Case::Reduce::Halve;
  return limits;
}

std::optional<ScaledSize> resampledTo(const Case& c) {
  if (c.maxSide == 0 || c.reduce != Case::Reduce::Resample) return std::nullopt;
  const bool swaps = swapsSides(c.orientation);
  return fitWithin(swaps ? c.height : c.width, swaps ? c.width : c.height, c.maxSide);
}

// The first pixel of `region` where `part` is not `whole` there, or -1.
long firstDifference(const Bitmap& whole, const Bitmap& part, const PixelRegion& region) {
  for (int y = 0; y < region.height; ++y) {
    const std::uint8_t* a =
        whole.data() + std::size_t(region.top + y) * whole.rowBytes() + std::size_t(region.left) * 4;
    const std::uint8_t* b = part.data() + std::size_t(y) * part.rowBytes();
    if (std::memcmp(a, b, std::size_t(region.width) * 4) != 0) {
      for (int x = 0; x < region.width; ++x) {
        if (std::memcmp(a + 4 * x, b + 4 * x, 4) != 0) return long(y) * region.width + x;
      }
    }
  }
  return -1;
}

// Seeds that once parted from the whole decode stay among those tried: the
// 4:1:1 pictures at a reduced scale that libjpeg's crop started wrong.
constexpr std::array<unsigned, 3> kFailedSeeds{17, 55, 107};

TEST(JpegRegionTest, ARegionIsTheWholeDecodeThere) {
  std::vector<unsigned> seeds(kFailedSeeds.begin(), kFailedSeeds.end());
  for (unsigned seed = 1; seed <= 160; ++seed) {
    if (std::find(kFailedSeeds.begin(), kFailedSeeds.end(), seed) == kFailedSeeds.end()) seeds.push_back(seed);
  }
  for (const unsigned seed : seeds) {
    std::mt19937 rng(seed);
    const Case c = drawCase(rng);
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ": " << c.width << " x " << c.height << ", "
                                      << c.components << " components " << c.h << "x" << c.v << ", restarts "
                                      << c.restartRows << (c.progressive ? ", progressive" : "") << ", orientation "
                                      << int(c.orientation) << ", maxSide " << c.maxSide << ", reduce "
                                      << int(c.reduce));
    const Bytes jpeg = jpegOf(c, rng);
    const DecodeLimits limits = limitsOf(c);
    auto whole = decodeJpeg(jpeg, limits, c.orientation, resampledTo(c));
    ASSERT_TRUE(whole.has_value()) << whole.error();
    for (int r = 0; r < 3; ++r) {
      PixelRegion region;
      region.width = 1 + int(rng() % unsigned(whole->width()));
      region.height = 1 + int(rng() % unsigned(whole->height()));
      region.left = int(rng() % unsigned(whole->width() - region.width + 1));
      region.top = int(rng() % unsigned(whole->height() - region.height + 1));
      SCOPED_TRACE(::testing::Message() << "region " << region.left << ", " << region.top << ", " << region.width
                                        << " x " << region.height << " of " << whole->width() << " x "
                                        << whole->height());
      auto part = decodeJpeg(jpeg, limits, c.orientation, resampledTo(c), region);
      ASSERT_TRUE(part.has_value()) << part.error();
      ASSERT_EQ(part->width(), region.width);
      ASSERT_EQ(part->height(), region.height);
      EXPECT_EQ(firstDifference(*whole, *part, region), -1);
    }
  }
}

// The data of every row is read and checked, the rows the region does not
// reach too: a file cut short or damaged anywhere fails as the whole decode
// does, wherever the region lies, one scan or several, cropped or resampled.
TEST(JpegRegionTest, DamageOutsideTheRegionFailsAsTheWholeDecode) {
  for (const bool progressive : {false, true}) {
    for (const int maxSide : {0, 300}) {
      SCOPED_TRACE(::testing::Message() << (progressive ? "progressive" : "one scan") << ", maxSide " << maxSide);
      std::mt19937 rng(9);
      const Case c{.width = 480, .height = 320, .h = 2, .v = 2, .progressive = progressive, .maxSide = maxSide,
                   .reduce = maxSide > 0 ? Case::Reduce::Resample : Case::Reduce::Scale};
      const Bytes jpeg = jpegOf(c, rng);
      const DecodeLimits limits = limitsOf(c);
      for (const double cut : {0.3, 0.6, 0.9}) {
        SCOPED_TRACE(::testing::Message() << "cut at " << cut);
        const Bytes cutShort(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(double(jpeg.size()) * cut));
        Bytes damaged = jpeg;
        std::fill_n(damaged.begin() + std::ptrdiff_t(double(jpeg.size()) * cut), 64, std::uint8_t(0xFF));
        for (const Bytes* file : {&cutShort, static_cast<const Bytes*>(&damaged)}) {
          ASSERT_FALSE(decodeJpeg(*file, limits, kUpright, resampledTo(c)).has_value());
          auto whole = decodeJpeg(jpeg, limits, kUpright, resampledTo(c));
          ASSERT_TRUE(whole.has_value());
          for (const PixelRegion region : {PixelRegion{0, 0, whole->width() / 4, whole->height() / 4},
                                           PixelRegion{whole->width() / 2, whole->height() / 3, 20, 20},
                                           PixelRegion{0, whole->height() - 10, whole->width(), 10}}) {
            EXPECT_FALSE(decodeJpeg(*file, limits, kUpright, resampledTo(c), region).has_value())
                << region.left << ", " << region.top;
          }
        }
      }
    }
  }
}

TEST(JpegRegionTest, ARegionOutsideThePixelsIsRefused) {
  std::mt19937 rng(5);
  const Case c{.width = 64, .height = 48};
  const Bytes jpeg = jpegOf(c, rng);
  for (const PixelRegion region : {PixelRegion{0, 0, 65, 48}, PixelRegion{-1, 0, 10, 10}, PixelRegion{60, 40, 5, 5},
                                   PixelRegion{0, 0, 0, 10}}) {
    auto part = decodeJpeg(jpeg, DecodeLimits{}, kUpright, std::nullopt, region);
    ASSERT_FALSE(part.has_value());
    EXPECT_EQ(part.error(), "The region is not within the JPEG's pixels.");
  }
}

}  // namespace
}  // namespace qor::gfx::jpeg_region_test
