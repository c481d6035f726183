// WebP decoding: an animation's first frame against libwebp's own
// compositor (WebPAnimDecoder) on seeded files, and reduced decodes
// against the full decode reduced the same way and against dwebp -resize.
#include <gtest/gtest.h>

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/gfx/codec/encoded_image.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/codec/reduced_decode.h"
#include "engine/gfx/codec/tests/outside_tools.h"
#include "engine/gfx/core/pixel_convert.h"

namespace qor::gfx::webp_decoding_test {

using Bytes = std::vector<std::uint8_t>;

// A smooth seeded picture (waves of each channel, cycles of 40 pixels or
// more) with a little noise, RGBA; its alpha 255, or waves of their own.
Bytes randomRgba(int width, int height, bool alpha, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  double f[4][3];
  for (auto& channel : f) {
    for (double& v : channel) v = unit(random);
  }
  std::uniform_int_distribution<int> noise(-4, 4);
  Bytes rgba(std::size_t(width) * std::size_t(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) {
        const double v = 128 + 100 * std::sin(f[c][0] * 0.15 * x + f[c][1] * 0.15 * y + f[c][2] * 6);
        const int sample = c == 3 && !alpha ? 255 : std::clamp(int(v) + noise(random), 0, 255);
        rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + std::size_t(c)] = std::uint8_t(sample);
      }
    }
  }
  return rgba;
}

// A still WebP of the pixels: lossless, or lossy at `quality`.
Bytes encodeStill(const Bytes& rgba, int width, int height, bool lossless, int quality = 80) {
  std::uint8_t* out = nullptr;
  const std::size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out)
                                    : WebPEncodeRGBA(rgba.data(), width, height, width * 4, float(quality), &out);
  Bytes file(out, out + size);
  WebPFree(out);
  return file;
}

struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  bool lossless = false;
  bool alpha = false;
};

// An animation of `frames` on a canvas of `width` x `height` (offsets even,
// as the format stores them), each frame seeded pixels; the muxer's file.
Bytes animation(int width, int height, const std::vector<Frame>& frames, std::mt19937& random) {
  WebPMux* mux = WebPMuxNew();
  std::vector<Bytes> bitstreams;
  for (const Frame& f : frames) {
    bitstreams.push_back(encodeStill(randomRgba(f.width, f.height, f.alpha, random), f.width, f.height, f.lossless));
    WebPMuxFrameInfo info{};
    info.bitstream = WebPData{bitstreams.back().data(), bitstreams.back().size()};
    info.x_offset = f.left;
    info.y_offset = f.top;
    info.duration = 100;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = WEBP_MUX_BLEND;
    EXPECT_EQ(WebPMuxPushFrame(mux, &info, 1), WEBP_MUX_OK);
  }
  const WebPMuxAnimParams params{0xff00ff00u, 0};
  EXPECT_EQ(WebPMuxSetAnimationParams(mux, &params), WEBP_MUX_OK);
  EXPECT_EQ(WebPMuxSetCanvasSize(mux, width, height), WEBP_MUX_OK);
  WebPData assembled{};
  EXPECT_EQ(WebPMuxAssemble(mux, &assembled), WEBP_MUX_OK);
  Bytes file(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return file;
}

// The first canvas libwebp's animation decoder composes, premultiplied as
// the engine premultiplies straight pixels.
Bytes firstCanvas(const Bytes& file, int& width, int& height) {
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_BGRA;
  const WebPData data{file.data(), file.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return {};
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  width = int(info.canvas_width);
  height = int(info.canvas_height);
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  Bytes out;
  if (WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) out.assign(canvas, canvas + std::size_t(width) * std::size_t(height) * 4);
  WebPAnimDecoderDelete(decoder);
  for (int y = 0; y < height; ++y) premultiplyRow(out.data() + std::size_t(y) * std::size_t(width) * 4, width);
  return out;
}

Bytes pixelsOf(const Bitmap& bitmap) {
  Bytes out;
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::uint8_t* row = bitmap.data() + std::size_t(y) * bitmap.rowBytes();
    out.insert(out.end(), row, row + std::size_t(bitmap.width()) * 4);
  }
  return out;
}

// `pixels` (width x height, 4 bytes each) averaged over the area each pixel
// of a picture of `w` x `h` covers, as a rescaler that shrinks averages.
Bytes areaAverage(const Bytes& pixels, int width, int height, int w, int h) {
  Bytes out(std::size_t(w) * std::size_t(h) * 4);
  const double sx = double(width) / w, sy = double(height) / h;
  for (int oy = 0; oy < h; ++oy) {
    for (int ox = 0; ox < w; ++ox) {
      double sum[4] = {}, weight = 0;
      for (int y = int(oy * sy); y < std::min(height, int(std::ceil((oy + 1) * sy))); ++y) {
        const double wy = std::min(double(y + 1), (oy + 1) * sy) - std::max(double(y), oy * sy);
        for (int x = int(ox * sx); x < std::min(width, int(std::ceil((ox + 1) * sx))); ++x) {
          const double wx = std::min(double(x + 1), (ox + 1) * sx) - std::max(double(x), ox * sx);
          const std::uint8_t* p = pixels.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
          for (int c = 0; c < 4; ++c) sum[c] += p[c] * wx * wy;
          weight += wx * wy;
        }
      }
      for (int c = 0; c < 4; ++c) {
        out[(std::size_t(oy) * std::size_t(w) + std::size_t(ox)) * 4 + std::size_t(c)] =
            std::uint8_t(std::lround(sum[c] / weight));
      }
    }
  }
  return out;
}

struct Difference {
  int max = 0;
  double mean = 0;
};

Difference differenceOf(const Bytes& a, const Bytes& b) {
  Difference d;
  double sum = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const int diff = std::abs(int(a[i]) - int(b[i]));
    d.max = std::max(d.max, diff);
    sum += diff;
  }
  d.mean = a.empty() ? 0 : sum / double(a.size());
  return d;
}

TEST(WebpDecodingTest, AnAnimationDecodesAsItsFirstFrameOnItsCanvas) {
  // Lossless and lossy frames, with and without alpha, covering the canvas
  // or at a place of their own on it (transparent around them); frames
  // after the first do not show.
  struct Case {
    const char* what;
    int width, height;
    std::vector<Frame> frames;
  };
  const Case cases[] = {
      {"three lossless frames", 61, 37, {{0, 0, 61, 37, true}, {0, 0, 61, 37, true}, {10, 4, 20, 20, true}}},
      {"two lossy frames", 64, 48, {{0, 0, 64, 48}, {0, 0, 64, 48}}},
      {"a lossy frame with alpha", 33, 50, {{0, 0, 33, 50, false, true}, {2, 2, 9, 9, true}}},
      {"a first frame of its own place", 80, 60, {{14, 8, 41, 23, true, true}, {0, 0, 80, 60}}},
      {"a lossy first frame at the far corner", 50, 50, {{26, 30, 24, 20}}},
  };
  std::mt19937 random(125);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = animation(c.width, c.height, c.frames, random);
    int width = 0, height = 0;
    const Bytes expected = firstCanvas(file, width, height);
    ASSERT_EQ(std::pair(width, height), std::pair(c.width, c.height));
    const auto info = readEncodedInfo(file);
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_EQ(std::pair(info->width, info->height), std::pair(c.width, c.height));
    auto plan = planDecode(file, {});
    ASSERT_TRUE(plan.has_value()) << plan.error();
    // Opaque only where an opaque frame covers the canvas.
    const Frame& first = c.frames.front();
    EXPECT_EQ(plan->opaque, !first.alpha && first.width == c.width && first.height == c.height);
    auto decoded = decodeImage(file);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_TRUE(pixelsOf(*decoded) == expected) << differenceOf(pixelsOf(*decoded), expected).max;
    // Reduced: the canvas scaled, the frame at its scaled place.
    const int side = std::max(c.width, c.height) * 2 / 3;
    auto reduced = decodeImage(file, DecodeLimits{.maxSide = side});
    ASSERT_TRUE(reduced.has_value()) << reduced.error();
    const Difference d = differenceOf(pixelsOf(*reduced),
                                      areaAverage(expected, width, height, reduced->width(), reduced->height()));
    EXPECT_EQ(std::max(reduced->width(), reduced->height()), side);
    // (A frame's edges move by up to half a pixel: 1.6 on average was seen.)
    EXPECT_LE(d.mean, 2.5);
  }
}

TEST(WebpDecodingTest, AnimationsTheDemuxerDoesNotTakeWholeOrBeyondTheFramesAllowedAreRefused) {
  std::mt19937 random(7);
  const Bytes file = animation(40, 30, {{0, 0, 40, 30, true}, {0, 0, 40, 30, true}, {0, 0, 40, 30}}, random);
  const auto decodes = [](const Bytes& bytes, const DecodeLimits& limits = {}) {
    return decodeImage(bytes, limits).has_value() && planDecode(bytes, limits).has_value();
  };
  EXPECT_TRUE(decodes(file));
  EXPECT_TRUE(decodes(file, DecodeLimits{.maxFrames = 3}));
  auto refused = decodeImage(file, DecodeLimits{.maxFrames = 2});
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("imageDecoding/maxFrames"), std::string::npos) << refused.error();
  // Cut in its last frame, and cut in its first.
  for (const std::size_t keep : {file.size() - 20, std::size_t(60)}) {
    EXPECT_FALSE(decodes(Bytes(file.begin(), file.begin() + std::ptrdiff_t(keep)))) << keep;
  }
  // A first frame's bitstream damaged past its header.
  Bytes damaged = file;
  for (std::size_t i = 80; i < 120; ++i) damaged[i] ^= 0x5a;
  EXPECT_FALSE(decodeImage(damaged).has_value());
  // The budget counts the canvas.
  EXPECT_FALSE(decodes(file, DecodeLimits{.maxPixels = 40 * 30 - 1}));
}

TEST(WebpDecodingTest, AReducedDecodeIsTheFullDecodeAveragedOverEachPixelsArea) {
  // libwebp's rescaler averages what each pixel of the smaller picture
  // covers as the rows are decoded: of a lossless picture, its own pixels;
  // of a lossy one, its luma and chroma planes, before they become RGB
  // (where the full decode upsamples the chroma with its own filter), which
  // moves colours by a few levels where they change fast.
  std::mt19937 random(1125);
  std::uniform_int_distribution<int> size(20, 300);
  for (int round = 0; round < 12; ++round) {
    const bool lossless = round % 2 == 0, alpha = round % 3 == 0;
    const int width = size(random), height = size(random);
    const Bytes rgba = randomRgba(width, height, alpha, random);
    const Bytes file = encodeStill(rgba, width, height, lossless);
    auto full = decodeImage(file);
    ASSERT_TRUE(full.has_value()) << full.error();
    const int side = std::uniform_int_distribution<int>(4, std::max(width, height) - 1)(random);
    auto reduced = decodeImage(file, DecodeLimits{.maxSide = side});
    ASSERT_TRUE(reduced.has_value()) << reduced.error();
    const Bytes expected = areaAverage(pixelsOf(*full), width, height, reduced->width(), reduced->height());
    const Difference d = differenceOf(pixelsOf(*reduced), expected);
    const std::string what = std::to_string(width) + " x " + std::to_string(height) + " to " + std::to_string(side) +
                             (lossless ? " lossless" : " lossy") + (alpha ? " with alpha" : "");
    // Seen: lossless 0.47 and 2 at most (alpha premultiplied before or
    // after), lossy 1.9 and 20.
    EXPECT_LE(d.mean, lossless ? 0.75 : 2.5) << what;
    EXPECT_LE(d.max, lossless ? 3 : 32) << what;
  }
}

TEST(WebpDecodingTest, AReducedDecodeOfAnOpaquePictureIsDwebpsResize) {
  if (!testing::hasTool("dwebp")) GTEST_SKIP() << "dwebp (webp) is not installed";
  std::mt19937 random(48);
  std::uniform_int_distribution<int> size(16, 400);
  for (int round = 0; round < 8; ++round) {
    const bool lossless = round % 2 == 1;
    const int width = size(random), height = size(random);
    const Bytes file = encodeStill(randomRgba(width, height, false, random), width, height, lossless, 30 + 8 * round);
    const int side = std::uniform_int_distribution<int>(2, std::max(width, height) - 1)(random);
    auto reduced = decodeImage(file, DecodeLimits{.maxSide = side});
    ASSERT_TRUE(reduced.has_value()) << reduced.error();
    const std::string resize = std::to_string(reduced->width()) + " " + std::to_string(reduced->height());
    const auto out = testing::toolOutput("dwebp -nodither -resize " + resize + " -pam -o -", file);
    const auto theirs = out ? testing::readNetpbm(*out) : std::nullopt;
    ASSERT_TRUE(theirs.has_value()) << "dwebp failed";
    EXPECT_TRUE(pixelsOf(*reduced) == theirs->bgra)
        << width << " x " << height << " to " << resize << (lossless ? " lossless" : " lossy") << ": max difference "
        << differenceOf(pixelsOf(*reduced), theirs->bgra).max;
  }
}

TEST(WebpDecodingTest, AnOpaqueWebpDecodesReducedForADrawnSizeAndOneWithAlphaSaysSo) {
  // 257 x 131 at the step of 1/4: the size that fits 64 (64 x 33), or
  // halved the size that fits 32.
  std::mt19937 random(3);
  for (const bool alpha : {false, true}) {
    for (const bool lossless : {false, true}) {
      const Bytes file = encodeStill(randomRgba(257, 131, alpha, random), 257, 131, lossless);
      auto full = makeImageFromEncoded(std::make_shared<const Bytes>(file));
      ASSERT_TRUE(full.has_value()) << full.error();
      EXPECT_EQ((*full)->encodedOpaque(), !alpha);
      const int side = reducedDecodeSide(EncodedFormat::WebP, 257, 131, 30.0f, 15.0f);
      EXPECT_EQ(side, 64);
      for (const bool halved : {false, true}) {
        const auto reduced = makeReducedImage(**full, side, halved);
        ASSERT_TRUE(reduced);
        EXPECT_EQ(reduced->width(), halved ? 32 : 64);
        EXPECT_EQ(reduced->height(), halved ? 16 : 33);
        const Bitmap* pixels = reduced->bitmap();
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels->width(), reduced->width());
      }
      EXPECT_FALSE((*full)->isDecoded());
    }
  }
}

}  // namespace qor::gfx::webp_decoding_test
