// The PNG writer: every row filter undone by the filters' definition gives
// the row back, the files read with libpng give the pixels back at every
// level, in RGB and RGBA, over several image data chunks; every chunk
// carries its CRC and the file ends with its end chunk; the bytes repeat,
// higher levels give smaller files, and the default level's are near
// libpng's at zlib's level 5.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/gfx/codec/icc_profile.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/core/pixel_convert.h"
#include "engine/gfx/codec/png_filters.h"
#include "engine/gfx/codec/png_writing.h"

namespace qor::gfx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The decoder's side, as the format defines it.
Bytes unfilter(const Bytes& filtered, const Bytes& previous, int bpp) {
  const auto filter = PngFilter(filtered[0]);
  Bytes row(filtered.size() - 1);
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int a = i >= std::size_t(bpp) ? row[i - bpp] : 0;
    const int b = previous[i];
    const int c = i >= std::size_t(bpp) ? previous[i - bpp] : 0;
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    const int paeth = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
    const int predicted[] = {0, a, b, (a + b) / 2, paeth};
    row[i] = std::uint8_t(filtered[i + 1] + predicted[int(filter)]);
  }
  return row;
}

TEST(PngFiltersTest, EveryFilterUndoesToTheRow) {
  std::mt19937 random(20261229);
  for (int round = 0; round < 400; ++round) {
    const int bpp = round % 2 ? 3 : 4;
    // Widths around the 16-byte steps of the vector code.
    const std::size_t length = std::size_t(1 + random() % 40) * std::size_t(bpp);
    // Bytes from the ends of the range too, where the predictor's sums are
    // largest.
    const auto byte = [&] {
      const unsigned r = random();
      return std::uint8_t(r % 4 == 0 ? (r & 16 ? 255 : 0) : r >> 8);
    };
    Bytes row(length), previous(length), out(length + 1);
    for (auto& b : row) b = byte();
    for (auto& b : previous) b = round % 5 == 0 ? 0 : byte();
    for (PngFilter filter : {PngFilter::None, PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}) {
      applyPngFilter(filter, row.data(), previous.data(), out.data(), length, bpp);
      ASSERT_EQ(out[0], std::uint8_t(filter));
      ASSERT_EQ(unfilter(out, previous, bpp), row) << "seed round " << round << ", filter " << int(filter);
    }
  }
}

TEST(PngFiltersTest, TheChoiceFollowsTheRows) {
  Bytes previous(48), scratch(49), row(48);
  // A row equal to the one above: Up leaves only zeros.
  for (std::size_t i = 0; i < row.size(); ++i) previous[i] = row[i] = std::uint8_t(i * 37);
  EXPECT_EQ(choosePngFilter(row.data(), previous.data(), scratch.data(), row.size(), 3), PngFilter::Up);
  // A horizontal ramp under a flat row: Sub leaves the steps.
  for (std::size_t i = 0; i < row.size(); ++i) previous[i] = 200, row[i] = std::uint8_t(i / 3 * 5);
  EXPECT_EQ(choosePngFilter(row.data(), previous.data(), scratch.data(), row.size(), 3), PngFilter::Sub);
  // Zeros stay unfiltered.
  std::fill(row.begin(), row.end(), 0);
  EXPECT_EQ(choosePngFilter(row.data(), previous.data(), scratch.data(), row.size(), 3), PngFilter::None);
}

struct Decoded {
  int width = 0, height = 0, colorType = -1;
  Bytes pixels;  // as stored: RGB or RGBA rows
};

// libpng's reading of the file, CRCs checked; nothing when it fails.
std::optional<Decoded> readWithLibpng(const EncodedBytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;
  Decoded d{int(image.width), int(image.height), file[25], {}};
  image.format = d.colorType == 2 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  d.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.pixels.data(), 0, nullptr)) return std::nullopt;
  return d;
}

// An image of flat areas, ramps in both directions and noise, so that bands
// choose different filters; unpremultiplied RGBA, translucent unless
// `opaque`.
Bytes picture(int width, int height, bool opaque, unsigned seed) {
  std::mt19937 random(seed);
  Bytes px(std::size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * width + x) * 4];
      const int part = (y / 9 + x / 13) % 4;
      for (int c = 0; c < 3; ++c) {
        p[c] = part == 0 ? std::uint8_t(40 * c + 17)
               : part == 1 ? std::uint8_t(x * (c + 1))
               : part == 2 ? std::uint8_t(y * 3 + c)
                           : std::uint8_t(random());
      }
      p[3] = opaque ? 255 : std::uint8_t(part == 3 ? random() : 250 - x % 200);
    }
  }
  return px;
}

TEST(PngWritingTest, LibpngReadsThePixelsBackAtEveryLevel) {
  struct Case {
    int width, height;
    bool opaque;
    AlphaType alpha;
  };
  for (const Case& c : {Case{61, 47, false, AlphaType::Unpremul}, Case{61, 47, true, AlphaType::Opaque},
                        Case{33, 20, true, AlphaType::Unpremul}, Case{1, 1, false, AlphaType::Unpremul},
                        Case{1, 30, true, AlphaType::Opaque}, Case{40, 1, false, AlphaType::Unpremul}}) {
    const Bytes px = picture(c.width, c.height, c.opaque, unsigned(c.width * 7 + c.height));
    const Pixmap p(ImageInfo::make(c.width, c.height, ColorType::RGBA8888, c.alpha), px.data(),
                   std::size_t(c.width) * 4);
    for (int level = 0; level <= 9; ++level) {
      SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << (c.opaque ? " opaque" : "") << ", level "
                                        << level);
      auto file = encodePng(p, level);
      ASSERT_TRUE(file.hasValue());
      const auto decoded = readWithLibpng(*file);
      ASSERT_TRUE(decoded.has_value());
      EXPECT_EQ(decoded->width, c.width);
      EXPECT_EQ(decoded->height, c.height);
      // Opaque pixels, declared so or not, are written as RGB.
      ASSERT_EQ(decoded->colorType, c.opaque ? 2 : 6);
      Bytes want;
      for (std::size_t i = 0; i < px.size(); i += 4) want.insert(want.end(), &px[i], &px[i] + (c.opaque ? 3 : 4));
      EXPECT_EQ(decoded->pixels, want);
    }
  }
}

// Premultiplied pixels (the surfaces' own) are stored divided by their
// alpha; multiplied again they are the pixels drawn, in either channel order.
TEST(PngWritingTest, PremultipliedPixelsComeBack) {
  std::mt19937 random(11);
  const int width = 37, height = 23;
  Bytes px(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    const unsigned a = random() % 3 == 0 ? 255 : random() % 256;
    for (int c = 0; c < 3; ++c) px[i + c] = std::uint8_t(random() % (a + 1));
    px[i + 3] = std::uint8_t(a);
  }
  for (ColorType type : {ColorType::RGBA8888, ColorType::BGRA8888}) {
    const Pixmap p(ImageInfo::make(width, height, type, AlphaType::Premul), px.data(), width * 4u);
    auto file = encodePng(p, 6);
    ASSERT_TRUE(file.hasValue());
    const auto decoded = readWithLibpng(*file);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->colorType, 6);
    const int red = type == ColorType::BGRA8888 ? 2 : 0;
    for (std::size_t i = 0; i < px.size(); i += 4) {
      const std::uint8_t* d = &decoded->pixels[i];
      const std::uint8_t again[4] = {premulByte(d[red], d[3]), premulByte(d[1], d[3]), premulByte(d[2 - red], d[3]),
                                     d[3]};
      ASSERT_EQ(Bytes(again, again + 4), Bytes(&px[i], &px[i] + 4)) << "pixel " << i / 4 << ", type " << int(type);
    }
  }
}

TEST(PngWritingTest, LargeFilesSpanSeveralDataChunks) {
  // Noise does not compress: more than a megabyte of image data.
  const int side = 700;
  std::mt19937 random(7);
  Bytes px(std::size_t(side) * side * 4);
  for (auto& b : px) b = std::uint8_t(random());
  const Pixmap p(ImageInfo::make(side, side, ColorType::RGBA8888, AlphaType::Unpremul), px.data(), side * 4u);
  auto file = encodePng(p, 1);
  ASSERT_TRUE(file.hasValue());
  int chunks = 0;
  for (std::size_t at = 8; at + 8 <= file->size();) {
    const std::size_t length =
        std::size_t((*file)[at]) << 24 | (*file)[at + 1] << 16 | (*file)[at + 2] << 8 | (*file)[at + 3];
    chunks += std::string(file->begin() + long(at) + 4, file->begin() + long(at) + 8) == "IDAT";
    at += length + 12;
  }
  EXPECT_GE(chunks, 2);
  const auto decoded = readWithLibpng(*file);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->pixels, px);
}

// libpng's reading stops after the image data, so it never sees the end
// chunk: zlib's CRC-32 of each chunk's type and data, chunk by chunk.
TEST(PngWritingTest, EveryChunkCarriesItsCrcAndTheEndChunkIsLast) {
  struct Case {
    int width, height, level;
    bool opaque, profile;
  };
  for (const Case& c : {Case{1, 1, 0, false, false}, Case{1, 1, 5, true, false}, Case{61, 47, 9, false, true},
                        Case{700, 700, 1, false, false}}) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", level " << c.level
                                      << (c.profile ? ", with a profile" : ""));
    const Bytes px = picture(c.width, c.height, c.opaque, unsigned(c.width + c.level));
    const Pixmap p(ImageInfo::make(c.width, c.height, ColorType::RGBA8888, AlphaType::Unpremul), px.data(),
                   std::size_t(c.width) * 4);
    const std::span<const std::uint8_t> icc =
        c.profile ? std::span<const std::uint8_t>(displayP3IccProfile()) : std::span<const std::uint8_t>();
    auto file = encodePng(p, c.level, icc);
    ASSERT_TRUE(file.hasValue());
    const auto word = [&](std::size_t at) {
      return std::uint32_t((*file)[at]) << 24 | std::uint32_t((*file)[at + 1]) << 16 |
             std::uint32_t((*file)[at + 2]) << 8 | (*file)[at + 3];
    };
    std::vector<std::string> types;
    std::size_t at = 8;
    while (at + 12 <= file->size()) {
      const std::size_t length = word(at);
      ASSERT_LE(at + 12 + length, file->size());
      types.emplace_back(file->begin() + long(at) + 4, file->begin() + long(at) + 8);
      const auto crc = std::uint32_t(crc32(0, file->data() + at + 4, uInt(length + 4)));
      EXPECT_EQ(word(at + 8 + length), crc) << "chunk " << types.size() << ", " << types.back();
      at += 12 + length;
    }
    EXPECT_EQ(at, file->size());
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
    EXPECT_EQ(types[1], c.profile ? "iCCP" : "IDAT");
  }
}

TEST(PngWritingTest, BytesRepeatAndHigherLevelsAreSmaller) {
  const Bytes px = picture(96, 80, false, 3);
  const Pixmap p(ImageInfo::make(96, 80, ColorType::RGBA8888, AlphaType::Unpremul), px.data(), 96 * 4);
  EXPECT_EQ(*encodePng(p, 5), *encodePng(p, 5));
  std::size_t last = encodePng(p, 0)->size();
  EXPECT_GT(last, px.size());
  for (int level : {1, 5, 9}) {
    const std::size_t size = encodePng(p, level)->size();
    EXPECT_LT(size, last) << level;
    last = size;
  }
}

// Opaque graphics as exports hold them: a white ground under overlapping
// discs, each a diagonal blend of two colours of its own behind a ring of a
// third.
Bytes graphics(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  Bytes px(std::size_t(width) * height * 4, 255);
  for (int disc = 0; disc < 60; ++disc) {
    const int cx = int(random() % unsigned(width)), cy = int(random() % unsigned(height));
    const int r = 8 + int(random() % 40);
    std::uint8_t from[3], to[3], ring[3];
    for (auto* colour : {from, to, ring}) {
      for (int c = 0; c < 3; ++c) colour[c] = std::uint8_t(random());
    }
    for (int y = std::max(0, cy - r); y < std::min(height, cy + r + 1); ++y) {
      for (int x = std::max(0, cx - r); x < std::min(width, cx + r + 1); ++x) {
        const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d2 > r * r) continue;
        std::uint8_t* p = &px[(std::size_t(y) * width + x) * 4];
        const double t = double(x - cx + r + y - cy + r) / (4.0 * r);
        for (int c = 0; c < 3; ++c) {
          p[c] = d2 > (r - 2) * (r - 2) ? ring[c] : std::uint8_t(from[c] + (to[c] - from[c]) * t);
        }
      }
    }
  }
  return px;
}

// The file libpng writes of the RGB of `px` at zlib's `level`, with its
// choice of filter for every row.
Bytes libpngFile(const Bytes& px, int width, int height, int level) {
  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, png_size_t size) {
        auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + size);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < height; ++y) png_write_row(png, &px[std::size_t(y) * width * 4]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

// The default level trades some bytes for time against the levels above
// it, but its files stay within 3 % of zlib's at the same level with a
// filter tried for every row (a step further down, libdeflate's level 4,
// came out 4.5 % larger).
TEST(PngWritingTest, TheDefaultLevelIsNearZlibsWithAFilterForEveryRow) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const int width = 320, height = 240;
    const Bytes px = graphics(width, height, seed);
    const Pixmap p(ImageInfo::make(width, height, ColorType::RGBA8888, AlphaType::Opaque), px.data(), width * 4);
    const Bytes theirs = libpngFile(px, width, height, 5);
    ASSERT_FALSE(theirs.empty());
    const auto ours = encodePng(p, 5);
    ASSERT_TRUE(ours);
    EXPECT_LE(double(ours->size()), double(theirs.size()) * 1.03);
    EXPECT_LT(encodePng(p, 6)->size(), ours->size());
  }
}

TEST(PngWritingTest, RefusesRowsItCannotWrite) {
  const auto row = [](int, std::uint8_t*) {};
  EXPECT_EQ(writePng({0, 4, 4, row}, pngEffort(5), {}).error().id(), "ENCODE.IMAGE_PNG_FAILED");
  EXPECT_EQ(writePng({4, 4, 2, row}, pngEffort(5), {}).error().id(), "ENCODE.IMAGE_PNG_FAILED");
  EXPECT_EQ(writePng({4, 4, 4, {}}, pngEffort(5), {}).error().id(), "ENCODE.IMAGE_PNG_FAILED");
}

}  // namespace
}  // namespace qor::gfx
