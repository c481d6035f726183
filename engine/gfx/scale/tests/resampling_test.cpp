/*
 * Checks image scaling as whole-picture calls, as a scaler fed row by row, and as windows of a
 * larger result. The early tests compare scalePixels with values worked out by hand for flat
 * colours, stripes and ramps. The later ones make seeded pixel rows with decodedRows and compare
 * bytes exactly: the fastest passes against the portable ones, and a window against the same area
 * of the whole result. A scaler gets its source rows from top to bottom, and its result is read
 * after the last one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/gfx/scale/resampling.h"
#include "engine/gfx/scale/resampling_passes.h"

namespace qor::gfx {
namespace {

// The longer side becomes the limit and the other follows in proportion: 8000 x 2000 within 4096
// gives 2000 * 4096 / 8000 = 1024. A side that would round to nothing stays 1, as for 100000 x 1,
// a picture already within the limit is not enlarged, and a limit of 0 leaves the size alone.
TEST(ImageScaleTest, FitWithinKeepsTheAspectAndNoZeroSide) {
  struct Case {
    int w, h, limit, ew, eh;
  } cases[] = {
      {8000, 2000, 4096, 4096, 1024}, {8000, 2000, 1000, 1000, 250}, {3000, 3000, 1000, 1000, 1000},
      {4096, 100, 4096, 4096, 100},   {100000, 1, 4096, 4096, 1},   {1, 100000, 64, 1, 64},
      {500, 400, 0, 500, 400},
  };
  for (const auto& c : cases) {
    const ScaledSize s = fitWithin(c.w, c.h, c.limit);
    EXPECT_EQ(s.width, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.eh) << c.w << "x" << c.h;
  }
}

TEST(ImageScaleTest, UniformColoursStayAndSizesAreMet) {
  auto src = Bitmap::allocate(ImageInfo::makeN32Premul(37, 23));
  src->pixmap().erase({0.2f, 0.4f, 0.6f, 1});
  for (auto [w, h] : {std::pair{10, 6}, std::pair{80, 50}, std::pair{1, 1}}) {
    auto out = scalePixels(src->pixmap(), w, h, {0.3782f, 0.3109f});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), w);
    EXPECT_EQ(out->height(), h);
    // Exact equality holds only if the filter weights of a pixel add up to one, in the middle as
    // well as in the corner, where the filter reaches past the source.
    EXPECT_EQ(out->pixmap().getPremulARGB(w / 2, h / 2), src->pixmap().getPremulARGB(0, 0));
    EXPECT_EQ(out->pixmap().getPremulARGB(0, 0), src->pixmap().getPremulARGB(0, 0));
  }
  EXPECT_FALSE(scalePixels(src->pixmap(), 0, 5));
  EXPECT_FALSE(scalePixels(Pixmap(), 5, 5));
}

TEST(ImageScaleTest, ReductionAveragesStripes) {
  // Alternating black and white columns reduce to an even grey.
  auto src = Bitmap::allocate(ImageInfo::makeN32Premul(64, 4));
  for (int x = 0; x < 64; x += 2)
    for (int y = 0; y < 4; ++y) {
      std::uint8_t* p = src->data() + y * src->rowBytes() + x * 4;
      p[0] = p[1] = p[2] = 255;
    }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x) src->data()[y * src->rowBytes() + x * 4 + 3] = 255;
  auto out = scalePixels(src->pixmap(), 8, 1);
  ASSERT_TRUE(out);
  // Each result pixel stands for eight columns, four white and four black, so the mean is 127.5.
  // The two end pixels are left out, since their filter reaches past the picture.
  for (int x = 1; x < 7; ++x) EXPECT_NEAR(int(out->pixmap().getPremulARGB(x, 0) & 0xff), 128, 3) << x;
}

TEST(ImageScaleTest, TallReductionsAndEnlargementsFollowAVerticalRamp) {
  // Row y is grey y / 599 (RGBA, so the pixels are converted first). A
  // reduction to 6 rows gives each the mean of its 100 rows, an enlargement
  // the ramp again.
  auto src = Bitmap::allocate(ImageInfo::make(3, 600, ColorType::RGBA8888, AlphaType::Premul));
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 3; ++x) {
      std::uint8_t* p = src->data() + y * src->rowBytes() + x * 4;
      p[0] = p[1] = p[2] = std::uint8_t(std::lround(y * 255.0 / 599));
      p[3] = 255;
    }
  auto reduced = scalePixels(src->pixmap(), 3, 6);
  ASSERT_TRUE(reduced);
  for (int y = 1; y < 5; ++y) {
    // Result row y covers source rows 100y to 100y + 99, whose mean is 100y + 49.5. Row 1 gives
    // 149.5 * 255 / 599, which rounds to 64.
    EXPECT_NEAR(int(reduced->pixmap().getPremulARGB(1, y) & 0xff), std::lround((y * 100 + 49.5) * 255.0 / 599), 2) << y;
  }
  auto enlarged = scalePixels(src->pixmap(), 3, 1200);
  ASSERT_TRUE(enlarged);
  for (int y = 10; y < 1190; y += 97) {
    // Two result rows share one source row, hence the halving. A source row changes the grey by
    // only 255 / 599, about 0.43, so a tolerance of 2 allows for rounding and a small shift.
    EXPECT_NEAR(int(enlarged->pixmap().getPremulARGB(2, y) & 0xff), std::lround((y + 0.5) / 2 * 255.0 / 599), 2) << y;
  }
}

// Premultiplied BGRA rows as a decoder makes them from a file of 1 to 4
// channels: grey, grey and alpha, colour, colour and alpha.
std::vector<std::uint8_t> decodedRows(int width, int height, int channels, std::uint32_t seed) {
  std::vector<std::uint8_t> rows(std::size_t(width) * std::size_t(height) * 4);
  const auto next = [&seed] {
    // The lambda advances this function's own copy of the seed, so equal arguments give equal
    // rows. The top byte is used because the low bits of such a generator repeat after short
    // periods.
    seed = seed * 1664525u + 1013904223u;
    return std::uint8_t(seed >> 24);
  };
  for (std::size_t i = 0; i < rows.size(); i += 4) {
    const bool colour = channels >= 3, alpha = channels % 2 == 0;
    const std::uint8_t a = alpha ? next() : 255;
    const std::uint8_t grey = next();
    for (int c = 0; c < 3; ++c) {
      const std::uint8_t v = colour ? next() : grey;
      // Rounds to nearest and never exceeds alpha, as premultiplied pixels require: v = 200 with a
      // = 128 gives 25727 / 255 = 100, and v = 255 gives a itself.
      rows[i + std::size_t(c)] = std::uint8_t((v * a + 127) / 255);
    }
    rows[i + 3] = a;
  }
  return rows;
}

TEST(ImageScaleTest, TheWidePassesGiveThePortablePassesBytes) {
  if (!detail::hasWidePasses()) GTEST_SKIP() << "the processor has no AVX2";
  struct Case {
    int srcWidth, srcHeight, width, height;
  } cases[] = {
      {1, 1, 1, 1},    {9, 7, 3, 5},    {33, 17, 7, 9},  {101, 63, 13, 11}, {257, 3, 31, 1},
      {15, 301, 15, 37}, {17, 5, 40, 13}, {3, 3, 7, 7},  {67, 45, 66, 44},
  };
  for (const CubicResampler cubic : {CubicResampler{}, CubicResampler{0.3782f, 0.3109f}}) {
    for (const Case& c : cases) {
      for (int channels = 1; channels <= 4; ++channels) {
        const auto rows = decodedRows(c.srcWidth, c.srcHeight, channels, std::uint32_t(c.srcWidth * 7 + channels));
        auto wide = RowScaler::make(c.srcWidth, c.srcHeight, c.width, c.height, cubic, ScalePasses::Fastest);
        auto portable = RowScaler::make(c.srcWidth, c.srcHeight, c.width, c.height, cubic, ScalePasses::Portable);
        ASSERT_TRUE(wide && portable);
        const std::size_t rowBytes = std::size_t(c.srcWidth) * 4;
        for (int y = 0; y < c.srcHeight; ++y) {
          const std::uint8_t* row = rows.data() + std::size_t(y) * rowBytes;
          // One scaler is handed its rows in place, the other from outside.
          std::uint8_t* inPlace = wide->nextRow();
          // The buffer is asked for again before every row and filled before addRow gets it.
          std::memcpy(inPlace, row, rowBytes);
          wide->addRow(inPlace);
          portable->addRow(row);
        }
        const Bitmap& a = wide->result();
        const Bitmap& b = portable->result();
        // Stops the test on unequal sizes, because the memcmp below reads a.byteSize() bytes from
        // both bitmaps.
        ASSERT_EQ(a.byteSize(), b.byteSize());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.byteSize()), 0)
            << c.srcWidth << "x" << c.srcHeight << " to " << c.width << "x" << c.height << ", " << channels
            << " channels, B " << cubic.B;
      }
    }
  }
}

// A window of a resampling, from the source columns and rows it reaches over
// (and some to spare), is the whole result's pixels there, for reductions
// and enlargements of seeded sizes; a window whose source rows miss a
// column or row it reaches over, or that lies outside the result, is
// refused.
TEST(ImageScaleTest, AWindowIsTheWholeResultThere) {
  std::uint32_t seed = 131;
  const auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    // Gives 0 to n - 1, so n must be at least 1.
    return int((seed >> 8) % std::uint32_t(n));
  };
  for (int round = 0; round < 40; ++round) {
    const int srcWidth = 1 + next(300), srcHeight = 1 + next(200), width = 1 + next(250), height = 1 + next(150);
    const auto rows = decodedRows(srcWidth, srcHeight, 4, std::uint32_t(round));
    const Pixmap source(ImageInfo::makeN32Premul(srcWidth, srcHeight), rows.data(), std::size_t(srcWidth) * 4);
    const auto whole = scalePixels(source, width, height);
    ASSERT_TRUE(whole);
    ScaleWindow w;
    w.width = 1 + next(width), w.height = 1 + next(height);
    // The + 1 lets the window touch the far edge: a window of 4 in a result of 10 starts at 0 to
    // 6.
    w.left = next(width - w.width + 1), w.top = next(height - w.height + 1);
    // The span is half open: x0 is the first source column needed and x1 the one after the last.
    const auto [x0, x1] = sourceSpan(srcWidth, width, w.left, w.left + w.width);
    const int y0 = sourceSpan(srcHeight, height, w.top, w.top + w.height).first;
    // Up to two spare columns and rows are added around the needed ones, cut off at the picture's
    // edges, so a window need not be given the exact span.
    w.srcLeft = std::max(0, x0 - next(3)), w.srcTop = std::max(0, y0 - next(3));
    w.srcWidth = std::min(srcWidth, x1 + next(3)) - w.srcLeft;
    SCOPED_TRACE(::testing::Message() << srcWidth << "x" << srcHeight << " to " << width << "x" << height
                                      << ", window " << w.left << ", " << w.top << ", " << w.width << "x" << w.height);
    auto scaler = RowScaler::makeWindow(srcWidth, srcHeight, width, height, w);
    ASSERT_TRUE(scaler);
    // Rows start at srcTop, and each pointer at column srcLeft, because the scaler counts both
    // from the window's source area. Rows below those the window needs are passed too and must do
    // no harm.
    for (int y = w.srcTop; y < srcHeight; ++y) {
      scaler->addRow(rows.data() + (std::size_t(y) * std::size_t(srcWidth) + std::size_t(w.srcLeft)) * 4);
    }
    const Bitmap& part = scaler->result();
    for (int y = 0; y < w.height; ++y) {
      ASSERT_EQ(std::memcmp(part.data() + std::size_t(y) * part.rowBytes(),
                            whole->data() + std::size_t(w.top + y) * whole->rowBytes() + std::size_t(w.left) * 4,
                            std::size_t(w.width) * 4),
                0)
          << "row " << y;
    }
    if (x0 > 0) {
      ScaleWindow late = w;
      // Starts one column after the first one needed and runs to the picture's right edge, so only
      // the missing left column can be the reason for refusal.
      late.srcLeft = x0 + 1, late.srcWidth = srcWidth - x0 - 1;
      EXPECT_FALSE(RowScaler::makeWindow(srcWidth, srcHeight, width, height, late));
    }
    if (y0 > 0) {
      ScaleWindow low = w;
      low.srcTop = y0 + 1;
      EXPECT_FALSE(RowScaler::makeWindow(srcWidth, srcHeight, width, height, low));
    }
    ScaleWindow outside = w;
    // The window now ends at width + 1, one column past the result.
    outside.left = width - w.width + 1;
    EXPECT_FALSE(RowScaler::makeWindow(srcWidth, srcHeight, width, height, outside));
  }
}

}  // namespace
}  // namespace qor::gfx
