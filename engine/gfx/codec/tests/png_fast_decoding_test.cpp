// The fast way through a PNG against libpng's row reader: seeded random
// files of every colour type and depth, with and without tRNS and gAMA (of
// sRGB's gamma or another),
// interlaced or not, decoded both ways give the same pixels, in full and
// at every box step (each the block means of the full decode); an
// interlaced file gives the pixels of the same samples not interlaced, in
// full and reduced, and one beyond the pixels the budget allows decodes
// reduced, with a gamma of its own too; damaged streams give the same refusal (or the same pixels) both
// ways; the budget counts the inflated rows; and undoing a filter gives
// back the row.
//
// libpng's reader is had by a budget one byte short of what the fast way
// takes: the plan then falls back to it, with a smaller peak.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <expected>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/codec/png_adam7.h"
#include "engine/gfx/scale/resampling.h"
#include "engine/gfx/codec/png_filters.h"
#include "engine/gfx/codec/tests/box_mean.h"

namespace qor::gfx {
namespace {
// Apart from the helpers of the other PNG tests built beside these.
namespace fast_way {

using Bytes = std::vector<std::uint8_t>;

void put32be(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (24 - 8 * i)));
}

void appendChunk(Bytes& png, const char* type, const Bytes& data) {
  put32be(png, std::uint32_t(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put32be(png, std::uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

struct Picture {
  std::uint32_t width = 1, height = 1;
  std::uint8_t colorType = 2, depth = 8;
  int paletteSize = 0;            // entries in PLTE
  int transparentEntries = -1;    // tRNS alphas for a palette; -1 none
  std::optional<std::uint16_t> transparentValue;  // tRNS grey / red=green=blue
  std::optional<std::uint32_t> gamma;
  bool srgb = false;
};

int channels(std::uint8_t colorType) { return colorType == 0 || colorType == 3 ? 1 : colorType == 4 ? 2 : colorType == 2 ? 3 : 4; }

std::size_t rowBytes(const Picture& p) { return (std::size_t(p.width) * std::size_t(channels(p.colorType)) * p.depth + 7) / 8; }

// A byte of random rows: one of four times a random one, else one of the
// four multiples of 0x55. The top two bits of a draw pick one of four, as
// a uniform_int_distribution of 0 to 3 picks (the same bytes for a seed),
// without its calls for every byte.
std::uint8_t randomValue(std::mt19937& random) {
  return std::uint8_t((random() >> 30) == 0 ? random() : (random() >> 30) * 0x55);
}

// Random rows (few distinct values, so that a tRNS colour matches some
// pixels), each filtered by a random filter type, or by the one `filterOf`
// gives for its row.
Bytes filteredRows(const Picture& p, std::mt19937& random, std::uint32_t rows,
                   const std::function<PngFilter(std::uint32_t)>& filterOf = {}) {
  const std::size_t length = rowBytes(p);
  const int bpp = std::max(1, channels(p.colorType) * p.depth / 8);
  Bytes out, row(length), previous(length, 0), filtered(length + 1);
  std::uniform_int_distribution<int> filter(0, 4);
  for (std::uint32_t y = 0; y < rows; ++y) {
    for (auto& b : row) b = randomValue(random);
    const PngFilter chosen = filterOf ? filterOf(y) : PngFilter(filter(random));
    applyPngFilter(chosen, row.data(), previous.data(), filtered.data(), length, bpp);
    out.insert(out.end(), filtered.begin(), filtered.end());
    previous = row;
  }
  return out;
}

Bytes deflated(const Bytes& raw, int level) {
  uLongf size = compressBound(uLong(raw.size()));
  Bytes z(size);
  compress2(z.data(), &size, raw.data(), uLong(raw.size()), level);
  z.resize(size);
  return z;
}

Bytes header(const Picture& p, bool interlaced = false) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a}, ihdr;
  put32be(ihdr, p.width);
  put32be(ihdr, p.height);
  ihdr.insert(ihdr.end(), {p.depth, p.colorType, 0, 0, std::uint8_t(interlaced ? 1 : 0)});
  appendChunk(png, "IHDR", ihdr);
  if (p.srgb) appendChunk(png, "sRGB", {0});
  if (p.gamma) {
    Bytes g;
    put32be(g, *p.gamma);
    appendChunk(png, "gAMA", g);
  }
  if (p.colorType == 3) {
    Bytes plte;
    for (int i = 0; i < p.paletteSize * 3; ++i) plte.push_back(std::uint8_t(i * 37 + 11));
    appendChunk(png, "PLTE", plte);
    if (p.transparentEntries >= 0) {
      Bytes alphas;
      for (int i = 0; i < p.transparentEntries; ++i) alphas.push_back(std::uint8_t(i * 71));
      appendChunk(png, "tRNS", alphas);
    }
  } else if (p.transparentValue) {
    Bytes key;
    for (int i = 0; i < (p.colorType == 0 ? 1 : 3); ++i) key.push_back(std::uint8_t(*p.transparentValue >> 8)), key.push_back(std::uint8_t(*p.transparentValue));
    appendChunk(png, "tRNS", key);
  }
  return png;
}

// The stream in IDAT chunks of the sizes `split` gives (0 allowed), then IEND.
Bytes withImageData(Bytes png, const Bytes& stream, const std::function<std::size_t()>& split) {
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t n = std::min(split(), stream.size() - at);
    appendChunk(png, "IDAT", Bytes(stream.begin() + std::ptrdiff_t(at), stream.begin() + std::ptrdiff_t(at + n)));
    at += n;
  }
  appendChunk(png, "IEND", {});
  return png;
}

// libpng's own writer, for the interlaced files.
Bytes libpngInterlaced(const Picture& p, std::mt19937& random) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp w, png_bytep bytes, png_size_t n) {
        auto* to = static_cast<Bytes*>(png_get_io_ptr(w));
        to->insert(to->end(), bytes, bytes + n);
      },
      nullptr);
  png_set_IHDR(png, info, p.width, p.height, p.depth, p.colorType, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette(std::size_t(std::max(p.paletteSize, 1)));
  if (p.colorType == 3) png_set_PLTE(png, info, palette.data(), p.paletteSize);
  std::vector<Bytes> rows(p.height, Bytes(rowBytes(p)));
  std::vector<png_bytep> pointers;
  for (auto& row : rows) {
    for (auto& b : row) b = std::uint8_t(random());
    pointers.push_back(row.data());
  }
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The picture's rows unfiltered: random samples, few distinct values.
std::vector<Bytes> randomRows(const Picture& p, std::mt19937& random) {
  std::vector<Bytes> rows(p.height, Bytes(rowBytes(p)));
  for (Bytes& row : rows) {
    for (auto& b : row) b = randomValue(random);
  }
  return rows;
}

// The rows of one pass: every dx-th pixel from x0 on of every dy-th row
// from y0 on, packed as the rows of a picture of the pass's size.
std::vector<Bytes> passRows(const Picture& p, const std::vector<Bytes>& rows, const Adam7Pass& pass) {
  const int width = pass.width(int(p.width)), height = pass.height(int(p.height));
  const int bits = channels(p.colorType) * p.depth;
  Picture passPicture = p;
  passPicture.width = std::uint32_t(width);
  std::vector<Bytes> out(std::size_t(height), Bytes(rowBytes(passPicture), 0));
  for (int j = 0; j < height; ++j) {
    const std::uint8_t* from = rows[std::size_t(pass.y0 + j * pass.dy)].data();
    std::uint8_t* to = out[std::size_t(j)].data();
    if (pass.x0 == 0 && pass.dx == 1) {
      // Every pixel of the row: its bytes as they are, but for the bits past
      // its last pixel, which stay clear (half the picture's pixels, which
      // this build took a quarter of a second to move one by one).
      const std::size_t length = out[std::size_t(j)].size();
      std::memcpy(to, from, length);
      const int spare = int(length * 8 - std::size_t(width) * std::size_t(bits));
      if (spare > 0) to[length - 1] &= std::uint8_t(0xff << spare);
      continue;
    }
    for (int i = 0; i < width; ++i) {
      const std::size_t x = std::size_t(pass.x0 + i * pass.dx);
      if (bits >= 8) {
        std::memcpy(to + std::size_t(i) * std::size_t(bits / 8), from + x * std::size_t(bits / 8), std::size_t(bits / 8));
        continue;
      }
      const unsigned value = (from[x * std::size_t(bits) / 8] >> (8 - bits - int(x * std::size_t(bits) % 8))) & ((1u << bits) - 1);
      to[std::size_t(i * bits / 8)] |= std::uint8_t(value << (8 - bits - i * bits % 8));
    }
  }
  return out;
}

// Rows each filtered by a random filter type, one after another.
Bytes filtered(const Picture& p, const std::vector<Bytes>& rows, std::mt19937& random) {
  if (rows.empty()) return {};
  const std::size_t length = rows[0].size();
  const int bpp = std::max(1, channels(p.colorType) * p.depth / 8);
  Bytes out, previous(length, 0), row(length + 1);
  for (const Bytes& unfiltered : rows) {
    applyPngFilter(PngFilter(random() % 5), unfiltered.data(), previous.data(), row.data(), length, bpp);
    out.insert(out.end(), row.begin(), row.end());
    previous = unfiltered;
  }
  return out;
}

// The samples of `rows` (or random ones) as the filtered rows of the seven
// passes one after another.
Bytes interlacedRows(const Picture& p, const std::vector<Bytes>& rows, std::mt19937& random) {
  Bytes out;
  for (const Adam7Pass& pass : kAdam7Passes) {
    if (pass.width(int(p.width)) == 0) continue;
    const Bytes run = filtered(p, passRows(p, rows, pass), random);
    out.insert(out.end(), run.begin(), run.end());
  }
  return out;
}
Bytes interlacedRows(const Picture& p, std::mt19937& random) { return interlacedRows(p, randomRows(p, random), random); }

// The same samples written twice: not interlaced, and interlaced.
struct Twins {
  Bytes plain, interlaced;
};
Twins twinsOf(const Picture& p, std::mt19937& random, const std::function<std::size_t()>& split) {
  const std::vector<Bytes> rows = randomRows(p, random);
  const int level = int(random() % 10);
  return {withImageData(header(p), deflated(filtered(p, rows, random), level), split),
          withImageData(header(p, true), deflated(interlacedRows(p, rows, random), level), split)};
}

std::string outcome(const std::expected<Bitmap, std::string>& decoded) {
  if (!decoded) return "refused: " + decoded.error();
  return std::to_string(decoded->width()) + "x" + std::to_string(decoded->height()) + " " +
         std::string(reinterpret_cast<const char*>(decoded->data()), decoded->byteSize());
}

// Decodes `png` both ways under `limits` and expects one result; whether
// the fast way was taken, by its plan.
bool decodesAlike(const Bytes& png, DecodeLimits limits = {}) {
  auto plan = planDecode(png, limits);
  EXPECT_TRUE(plan.has_value()) << plan.error();
  if (!plan) return false;
  DecodeLimits libpng = limits;
  libpng.maxBytes = plan->peakBytes - 1;
  auto fallback = planDecode(png, libpng);
  const bool fast = fallback.has_value();
  if (fast) {
    EXPECT_LT(fallback->peakBytes, plan->peakBytes);
    EXPECT_EQ(outcome(decodeImage(png, limits)), outcome(decodeImage(png, libpng)));
  }
  return fast;
}

Picture randomPicture(std::mt19937& random, std::uint32_t side) {
  static const std::uint8_t kTypes[] = {0, 2, 3, 4, 6};
  Picture p;
  p.colorType = kTypes[random() % 5];
  std::uniform_int_distribution<std::uint32_t> size(1, side);
  p.width = size(random), p.height = size(random);
  if (p.colorType == 3) {
    static const std::uint8_t kDepths[] = {1, 2, 4, 8};
    p.depth = kDepths[random() % 4];
    p.paletteSize = 1 + int(random() % (1u << p.depth));
    if (random() % 2) p.transparentEntries = int(random() % std::uint32_t(p.paletteSize + 1));
  } else {
    static const std::uint8_t kGreyDepths[] = {1, 2, 4, 8, 16};
    p.depth = p.colorType == 0 ? kGreyDepths[random() % 5] : random() % 2 ? 8 : 16;
  }
  if ((p.colorType == 0 || p.colorType == 2) && random() % 2) {
    // Within the samples most often (0x5555 and the like match 16-bit
    // samples), now and then beyond the depth: libpng compares only the
    // depth's bits.
    const std::uint16_t value = std::uint16_t(random() % 4 * 0x55);
    p.transparentValue = random() % 4 ? std::uint16_t(p.depth == 16 && random() % 2 ? value * 0x101 : value)
                                      : std::uint16_t(0x155);
  }
  switch (random() % 5) {
    case 0: p.gamma = 45455; break;
    case 1: p.gamma = 45455, p.srgb = true; break;
    case 2: p.srgb = true; break;
    default: break;
  }
  return p;
}

TEST(PngFastDecodingTest, RandomFilesGiveLibpngsPixels) {
  std::mt19937 random(20240611);
  for (int i = 0; i < 80; ++i) {
    const Picture p = randomPicture(random, i % 20 == 0 ? 700 : 70);
    SCOPED_TRACE(::testing::Message() << "file " << i << ": type " << int(p.colorType) << ", " << int(p.depth)
                                      << " bits, " << p.width << " x " << p.height);
    std::uniform_int_distribution<std::size_t> split(0, 300);
    const Bytes png =
        withImageData(header(p), deflated(filteredRows(p, random, p.height), int(random() % 10)), [&] { return split(random); });
    EXPECT_TRUE(decodesAlike(png)) << "the fast way";
    // Reduced as the rows come: the same pixels both ways too.
    if (std::max(p.width, p.height) > 8) {
      decodesAlike(png, DecodeLimits{.maxSide = 8});
    }
  }
  // 1 x 1, the smallest.
  Picture one;
  EXPECT_TRUE(decodesAlike(withImageData(header(one), deflated(filteredRows(one, random, 1), 6), [] { return 3; })));
}

// An interlaced file gives the pixels of the same samples not interlaced
// (which the test above holds to libpng's), whole and reduced as the rows
// come, at every colour type and depth, with tRNS and palettes: at every
// size up to 9 x 9 (passes without pixels, passes of one row or column)
// and random ones. Whole, it gives libpng's pixels too.
TEST(PngFastDecodingTest, InterlacedFilesGiveThePixelsOfTheirPlainTwins) {
  std::mt19937 random(20261102);
  std::uniform_int_distribution<std::size_t> split(0, 200);
  for (int i = 0; i < 141; ++i) {
    Picture p = randomPicture(random, i % 20 == 0 ? 300 : 60);
    if (i < 81) p.width = std::uint32_t(1 + i % 9), p.height = std::uint32_t(1 + i / 9);
    SCOPED_TRACE(::testing::Message() << "file " << i << ": type " << int(p.colorType) << ", " << int(p.depth)
                                      << " bits, " << p.width << " x " << p.height);
    const Twins twins = twinsOf(p, random, [&] { return split(random); });
    EXPECT_EQ(outcome(decodeImage(twins.interlaced)), outcome(decodeImage(twins.plain)));
    const int longer = int(std::max(p.width, p.height));
    EXPECT_TRUE(decodesAlike(twins.interlaced)) << "whole, libpng's pixels";
    const DecodeLimits reduced[] = {
        {.maxSide = std::max(1, longer / 3)},
        {.maxSide = std::max(1, longer - 1)},
        {.maxSide = std::max(1, longer / 4), .keepJpegScale = true},
        {.maxSide = std::max(1, longer / 2), .keepJpegScale = true, .halveJpegScale = true},
    };
    for (const DecodeLimits& limits : reduced) {
      SCOPED_TRACE(::testing::Message() << "reduced to " << limits.maxSide << (limits.keepJpegScale ? " by its step" : "")
                                        << (limits.halveJpegScale ? ", halved" : ""));
      EXPECT_EQ(outcome(decodeImage(twins.interlaced, limits)), outcome(decodeImage(twins.plain, limits)));
    }
  }
}

// An interlaced picture of more pixels than the budget's 32 Mi (the
// smallest square beyond it) decodes reduced as its rows come, as one not
// interlaced does, counting a quarter of its pixels and holding a few
// rows: its 8 x 8 blocks, each of one grey, give their greys. Whole, it
// stays beyond the budget.
// A picture p beyond the pixel budget, in `png`: planned within `limits` at
// a quarter of its pixels and within 8 MiB, decoded within them at width x
// height, each decoded pixel (its column, its row, its four bytes) held by
// `check`, which stops the decode's checks at its first fatal failure; and
// refused without the limits.
void expectDecodedReduced(const Bytes& png, const Picture& p, const DecodeLimits& limits, int width, int height,
                          const std::function<void(int, int, const std::uint8_t*)>& check) {
  auto plan = planDecode(png, limits);
  ASSERT_TRUE(plan.has_value()) << plan.error();
  EXPECT_EQ(plan->workPixels, std::uint64_t(p.width) * p.height / 4);
  EXPECT_LT(plan->peakBytes, std::uint64_t(8) << 20);
  auto decoded = decodeImage(png, limits);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  ASSERT_EQ(decoded->width(), width);
  ASSERT_EQ(decoded->height(), height);
  for (int by = 0; by < height; ++by) {
    for (int bx = 0; bx < width; ++bx) {
      check(bx, by, decoded->data() + std::size_t(by) * decoded->rowBytes() + std::size_t(bx) * 4);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  EXPECT_NE(decodeImage(png).error().find("more than the decoder allows"), std::string::npos);
}

TEST(PngFastDecodingTest, AnInterlacedPictureBeyondThePixelBudgetDecodesReduced) {
  const Picture p{.width = 5793, .height = 5793, .colorType = 0, .depth = 1};
  ASSERT_GT(std::uint64_t(p.width) * p.height, DecodeLimits{}.maxPixels);
  const auto grey = [](std::uint32_t bx, std::uint32_t by) { return (bx * 7 + by * 3) % 5 == 0; };
  // The eight pixels of a byte share their block: a grey block's bytes are
  // whole, but for the last one, which holds the row's last pixel alone.
  std::vector<Bytes> rows(p.height, Bytes(rowBytes(p)));
  for (std::uint32_t y = 0; y < p.height; ++y) {
    std::uint8_t* row = rows[y].data();
    for (std::uint32_t x = 0; x < p.width; x += 8) {
      const std::uint32_t pixels = std::min<std::uint32_t>(8, p.width - x);
      if (grey(x / 8, y / 8)) row[x / 8] = std::uint8_t(0xff00 >> pixels);
    }
  }
  std::mt19937 random(8);
  const Bytes png = withImageData(header(p, true), deflated(interlacedRows(p, rows, random), 1), [] { return 1 << 16; });
  const DecodeLimits limits{.maxSide = 724, .keepJpegScale = true};
  expectDecodedReduced(png, p, limits, 725, 725, [&](int bx, int by, const std::uint8_t* pixel) {
    const std::uint8_t value = grey(std::uint32_t(bx), std::uint32_t(by)) ? 255 : 0;
    ASSERT_EQ(pixel[0], value) << bx << ", " << by;
    ASSERT_EQ(pixel[3], 255);
  });
}

// Rows of three and four bytes a pixel, each with a filter of its own, the
// widths around the sixteen bytes the filters are undone from and beyond,
// and streams longer than the inflater's buffer in chunks of libpng's
// 8 KiB or of random sizes: libpng's pixels, whole and reduced.
TEST(PngFastDecodingTest, PhotoRowsOfEveryFilterGiveLibpngsPixels) {
  std::mt19937 random(1091);
  for (int i = 0; i < 16; ++i) {
    Picture p{.colorType = std::uint8_t(i % 2 ? 6 : 2)};
    p.width = i < 8 ? std::uint32_t(1 + i * 3) : std::uint32_t(200 + random() % 1400);
    p.height = std::uint32_t(std::max<std::size_t>(3, 420000 / rowBytes(p) * (i % 4 == 0 ? 1 : 0) + random() % 40));
    SCOPED_TRACE(::testing::Message() << "file " << i << ": type " << int(p.colorType) << ", " << p.width << " x "
                                      << p.height);
    std::uniform_int_distribution<std::size_t> split(1, 20000);
    const Bytes png = withImageData(header(p), deflated(filteredRows(p, random, p.height), int(random() % 10)),
                                    [&] { return i % 3 ? split(random) : 8192; });
    EXPECT_TRUE(decodesAlike(png));
    decodesAlike(png, DecodeLimits{.maxSide = 37});
  }
}

// A row of filter None is read where it was inflated; the row after it
// is undone from it though the inflater's buffer moves between them: every
// other row None, the others of each filter that reads the row above, in
// streams of many buffers.
TEST(PngFastDecodingTest, RowsBelowRowsOfNoneAcrossTheBufferGiveLibpngsPixels) {
  std::mt19937 random(1092);
  const PngFilter above[] = {PngFilter::Up, PngFilter::Average, PngFilter::Paeth};
  for (int i = 0; i < 3; ++i) {
    Picture p{.colorType = std::uint8_t(i == 1 ? 6 : 2)};
    p.width = std::uint32_t(100 + random() % 900);
    p.height = std::uint32_t(1000000 / rowBytes(p));
    SCOPED_TRACE(::testing::Message() << "file " << i << ": " << p.width << " x " << p.height);
    const Bytes rows = filteredRows(p, random, p.height, [&](std::uint32_t y) {
      return y % 2 == 0 ? PngFilter::None : above[(y / 2 + std::uint32_t(i)) % 3];
    });
    EXPECT_TRUE(decodesAlike(withImageData(header(p), deflated(rows, 1), [] { return 65536; })));
  }
}

// A decode that keeps its step gives the mean of each block of the full
// decode, worked out here apart: at 1/2, 1/4 and 1/8, and halved (twice the
// step, to 1/16) for a drawing that samples the first mipmap level; the
// same both ways, and for interlaced files (whole first, then reduced).
TEST(PngFastDecodingTest, EveryStepGivesTheMeansOfTheFullDecodesBlocks) {
  std::mt19937 random(20261231);
  struct Step {
    int step;
    bool halved;
  };
  const Step steps[] = {{2, false}, {4, false}, {8, false}, {1, true}, {2, true}, {4, true}, {8, true}};
  for (int i = 0; i < 42; ++i) {
    Picture p = randomPicture(random, 90);
    const bool interlaced = i % 6 == 5;
    if (interlaced) {
      // Written by libpng with random samples: no palette, tRNS or gAMA.
      p = Picture{.width = p.width, .height = p.height, .colorType = std::uint8_t(i % 4 == 1 ? 6 : 2)};
    }
    const Step s = steps[std::size_t(i) % std::size(steps)];
    p.width = std::max<std::uint32_t>(p.width, std::uint32_t(s.step) + 1 + random() % 9);
    SCOPED_TRACE(::testing::Message() << "file " << i << ": type " << int(p.colorType) << ", " << int(p.depth)
                                      << " bits, " << p.width << " x " << p.height << ", step " << s.step
                                      << (s.halved ? " halved" : "") << (interlaced ? ", interlaced" : ""));
    const Bytes png = interlaced ? libpngInterlaced(p, random)
                                 : withImageData(header(p), deflated(filteredRows(p, random, p.height), 6),
                                                 [&] { return 1 + random() % 400; });
    auto full = decodeImage(png);
    ASSERT_TRUE(full.has_value()) << full.error();
    // The step's own side asks for it exactly.
    const int side = int(std::max(p.width, p.height)) / s.step;
    const DecodeLimits limits{.maxSide = side, .keepJpegScale = true, .halveJpegScale = s.halved};
    const int box = s.halved ? 2 * s.step : s.step;
    const Bitmap expected = testing::boxMeanOf(*full, box);
    auto plan = planDecode(png, limits);
    ASSERT_TRUE(plan.has_value()) << plan.error();
    // Opaque by its header: samples without alpha, and no tRNS chunk (one
    // of no alphas is none).
    const bool keyed = p.transparentValue.has_value() || p.transparentEntries > 0;
    EXPECT_EQ(plan->opaque, (p.colorType == 0 || p.colorType == 2 || p.colorType == 3) && !keyed);
    for (std::size_t at = 3; plan->opaque && at < full->byteSize(); at += 4) ASSERT_EQ(full->data()[at], 255);
    EXPECT_EQ(plan->width, expected.width());
    EXPECT_EQ(plan->height, expected.height());
    auto reduced = decodeImage(png, limits);
    ASSERT_TRUE(reduced.has_value()) << reduced.error();
    ASSERT_EQ(reduced->width(), expected.width());
    ASSERT_EQ(reduced->height(), expected.height());
    EXPECT_EQ(std::memcmp(reduced->data(), expected.data(), expected.byteSize()), 0);
    if (!interlaced) decodesAlike(png, limits);
  }
}

// Gammas of their own: near sRGB's (which libpng leaves as they are),
// darker and lighter ones, linear, 1/1.8 and the extremes libpng takes.
constexpr std::uint32_t kOwnGammas[] = {45454, 45450, 45000, 80000, 100000, 55556, 25000, 220000, 16, 625000000};

// libpng's full decode of a file the fast way reads: a budget one byte
// short of the fast way's.
Bitmap libpngDecode(const Bytes& png) {
  auto plan = planDecode(png, DecodeLimits{});
  EXPECT_TRUE(plan.has_value()) << plan.error();
  auto decoded = decodeImage(png, DecodeLimits{.maxBytes = plan->peakBytes - 1});
  EXPECT_TRUE(decoded.has_value()) << decoded.error();
  return std::move(*decoded);
}

// Files with a gamma of their own are read the fast way too, their colours
// converted as libpng converts them: seeded random files of every colour
// type and depth, with tRNS and palettes, give libpng's pixels whole and
// reduced; interlaced, those of their plain twins, and reduced by a step
// the block means of libpng's full decode.
TEST(PngFastDecodingTest, FilesOfAGammaOfTheirOwnGiveLibpngsPixels) {
  std::mt19937 random(20270102);
  std::uniform_int_distribution<std::size_t> split(0, 300);
  for (int i = 0; i < 90; ++i) {
    Picture p = randomPicture(random, i % 30 == 0 ? 400 : 60);
    p.gamma = kOwnGammas[std::size_t(i) % std::size(kOwnGammas)];
    p.srgb = false;
    SCOPED_TRACE(::testing::Message() << "file " << i << ": type " << int(p.colorType) << ", " << int(p.depth)
                                      << " bits, " << p.width << " x " << p.height << ", gAMA " << *p.gamma);
    const Twins twins = twinsOf(p, random, [&] { return split(random); });
    EXPECT_TRUE(decodesAlike(twins.plain)) << "the fast way";
    EXPECT_TRUE(decodesAlike(twins.interlaced)) << "the fast way, interlaced";
    EXPECT_EQ(outcome(decodeImage(twins.interlaced)), outcome(decodeImage(twins.plain)));
    const int longer = int(std::max(p.width, p.height));
    if (longer < 4) continue;
    const DecodeLimits fitted{.maxSide = longer / 3};
    decodesAlike(twins.plain, fitted);
    EXPECT_EQ(outcome(decodeImage(twins.interlaced, fitted)), outcome(decodeImage(twins.plain, fitted)));
    const int step = 2 << (i % 3);
    if (longer < step) continue;
    const DecodeLimits stepped{.maxSide = longer / step, .keepJpegScale = true};
    auto reduced = decodeImage(twins.interlaced, stepped);
    ASSERT_TRUE(reduced.has_value()) << reduced.error();
    const Bitmap expected = testing::boxMeanOf(libpngDecode(twins.interlaced), step);
    ASSERT_EQ(reduced->width(), expected.width());
    ASSERT_EQ(reduced->height(), expected.height());
    EXPECT_EQ(std::memcmp(reduced->data(), expected.data(), expected.byteSize()), 0) << "step " << step;
  }
  // An sRGB chunk beside a gAMA of another gamma: libpng keeps sRGB's, and
  // so does the fast way.
  const Picture both{.width = 30, .height = 20, .colorType = 2, .gamma = 100000, .srgb = true};
  const Bytes png = withImageData(header(both), deflated(filteredRows(both, random, 20), 6), [] { return 100; });
  EXPECT_TRUE(decodesAlike(png));
}

// An interlaced picture of a gamma of its own beyond the budget's 32 Mi
// pixels (7008 x 5000, as a camera writes one) decodes reduced as its rows
// come, as one not interlaced does, counting a quarter of its pixels and
// holding a few rows: its 8 x 8 blocks, each of one of the four greys of 2
// bits, give the greys libpng makes of them.
TEST(PngFastDecodingTest, AnInterlacedPictureOfAGammaOfItsOwnBeyondThePixelBudgetDecodesReduced) {
  const auto grey = [](std::uint32_t bx, std::uint32_t by) { return (bx * 7 + by * 3) % 4; };
  for (const std::uint32_t gamma : {45454u, 100000u, 55556u}) {
    SCOPED_TRACE(::testing::Message() << "gAMA " << gamma);
    const Picture p{.width = 7008, .height = 5000, .colorType = 0, .depth = 2, .gamma = gamma};
    ASSERT_GT(std::uint64_t(p.width) * p.height, DecodeLimits{}.maxPixels);
    // Four pixels a byte; 7008 is a multiple of 8.
    std::vector<Bytes> rows(p.height, Bytes(rowBytes(p)));
    for (std::uint32_t y = 0; y < p.height; ++y) {
      for (std::uint32_t x = 0; x < p.width; x += 4) rows[y][x / 4] = std::uint8_t(grey(x / 8, y / 8) * 0x55);
    }
    std::mt19937 random(gamma);
    const Bytes png = withImageData(header(p, true), deflated(interlacedRows(p, rows, random), 1), [] { return 1 << 16; });
    // The four greys through libpng, from a file of four pixels.
    const Picture four{.width = 4, .height = 1, .colorType = 0, .depth = 2, .gamma = gamma};
    const Bitmap greys = libpngDecode(withImageData(header(four), deflated({0, 0x1b}, 6), [] { return 9; }));
    const DecodeLimits limits{.maxSide = 876, .keepJpegScale = true};
    ASSERT_NO_FATAL_FAILURE(expectDecodedReduced(png, p, limits, 876, 625, [&](int bx, int by, const std::uint8_t* pixel) {
      const std::uint8_t* expected = greys.data() + std::size_t(grey(std::uint32_t(bx), std::uint32_t(by))) * 4;
      ASSERT_EQ(std::memcmp(pixel, expected, 4), 0) << bx << ", " << by;
    }));
  }
}

TEST(PngFastDecodingTest, DamagedStreamsGiveLibpngsVerdict) {
  std::mt19937 random(5);
  const Picture p{.width = 97, .height = 41, .colorType = 2};
  const Bytes rows = filteredRows(p, random, p.height);
  const auto chunks = [](std::size_t n) { return [n] { return n; }; };
  Bytes badFilter = rows;
  badFilter[(rowBytes(p) + 1) * 20] = 5;
  Bytes wrongAdler = deflated(rows, 6);
  wrongAdler.back() ^= 1;
  Bytes cut = deflated(rows, 6);
  cut.resize(cut.size() * 2 / 3);
  Bytes trailing = deflated(rows, 6);
  trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
  struct Case {
    const char* what;
    Bytes png;
    bool decodes;  // by libpng, as before
  };
  const std::vector<Case> cases = {
      {"a filter type byte of 5", withImageData(header(p), deflated(badFilter, 6), chunks(500)), false},
      {"a wrong Adler-32", withImageData(header(p), wrongAdler, chunks(500)), false},
      {"the stream cut short", withImageData(header(p), cut, chunks(500)), false},
      {"a row too few", withImageData(header(p), deflated(Bytes(rows.begin(), rows.end() - std::ptrdiff_t(rowBytes(p) + 1)), 6), chunks(500)), false},
      {"a row too many", withImageData(header(p), deflated([&] { Bytes r = rows; r.insert(r.end(), rows.begin(), rows.begin() + std::ptrdiff_t(rowBytes(p) + 1)); return r; }(), 6), chunks(500)), true},
      {"bytes after the stream", withImageData(header(p), trailing, chunks(500)), true},
      {"IDAT chunks of one byte", withImageData(header(p), deflated(rows, 1), chunks(1)), true},
      {"zero-length IDAT chunks between", withImageData(header(p), deflated(rows, 9), [n = 0]() mutable { return n++ % 2 ? 0 : 700; }), true},
      {"a zero-length IDAT first", withImageData(header(p), deflated(rows, 9), [n = 0]() mutable { return n++ == 0 ? 0 : 700; }), true},
      {"the file cut inside the image data", [&] { Bytes f = withImageData(header(p), deflated(rows, 0), chunks(4000)); f.resize(f.size() - 2000); return f; }(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto plan = planDecode(c.png, DecodeLimits{});
    ASSERT_TRUE(plan.has_value()) << plan.error();
    DecodeLimits libpng{.maxBytes = std::uint64_t(p.width) * p.height * 4};
    const auto fast = decodeImage(c.png), slow = decodeImage(c.png, libpng);
    EXPECT_EQ(outcome(fast), outcome(slow));
    EXPECT_EQ(fast.has_value(), c.decodes) << (fast ? "" : fast.error());
    if (!fast) {
      EXPECT_EQ(fast.error().rfind("Could not decode the PNG: ", 0), 0u) << fast.error();
    }
  }
  // Interlaced, reduced: where the budget holds libpng's whole picture, its
  // verdict; where it holds only the fast way's rows, a refusal.
  for (const Picture& q : {Picture{.width = 97, .height = 41, .colorType = 2},
                           Picture{.width = 2000, .height = 2000, .colorType = 0, .depth = 1}}) {
    const Bytes passes = interlacedRows(q, random);
    Bytes adler = deflated(passes, 6), after = deflated(passes, 6);
    adler.back() ^= 1;
    after.insert(after.end(), {1, 2, 3});
    for (const auto& [what, stream, decodes] : {std::tuple{"a wrong Adler-32", adler, false},
                                                std::tuple{"bytes after the stream", after, true}}) {
      SCOPED_TRACE(::testing::Message() << "interlaced " << q.width << " x " << q.height << ", " << what);
      const Bytes png = withImageData(header(q, true), stream, chunks(5000));
      const DecodeLimits limits{.maxSide = 20};
      auto plan = planDecode(png, limits);
      ASSERT_TRUE(plan.has_value()) << plan.error();
      const bool libpngFits = std::uint64_t(q.width) * q.height * 4 < plan->peakBytes;
      EXPECT_EQ(libpngFits, q.width < 100);
      DecodeLimits libpng = limits, fastOnly = limits;
      libpng.maxBytes = plan->peakBytes - 1;
      fastOnly.maxBytes = plan->peakBytes;
      const auto decoded = decodeImage(png, fastOnly);
      EXPECT_EQ(decoded.has_value(), decodes);
      if (libpngFits) {
        EXPECT_EQ(outcome(decoded), outcome(decodeImage(png, libpng)));
      } else {
        EXPECT_FALSE(planDecode(png, libpng).has_value());
        if (!decoded) {
          EXPECT_EQ(decoded.error(), "Could not decode the PNG: its image data does not inflate to its rows.");
        }
      }
    }
  }
  // A CRC-32 that does not match one chunk's data: libpng refuses it.
  Bytes badCrc = withImageData(header(p), deflated(rows, 6), chunks(500));
  badCrc[33 + 8 + 500 + 12 + 100] ^= 0x40;
  const auto refused = decodeImage(badCrc);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(outcome(refused), outcome(decodeImage(badCrc, DecodeLimits{.maxBytes = std::uint64_t(p.width) * p.height * 4})));
}

// The fast way holds the inflater's buffer (the whole stream and a byte
// where that is less than the window of 32 KiB and 256 KiB of room, else
// those) and
// two rows beside the target, however the data is split into chunks: never
// the whole inflated picture or the chunks' data joined.
TEST(PngFastDecodingTest, ThePlanCountsTheInflatersBufferAndTwoRows) {
  std::mt19937 random(9);
  const std::uint64_t slack = 16, window = 32768, room = 256 * 1024;
  struct Case {
    const char* name;
    Picture picture;
    DecodeLimits limits;
    std::uint64_t buffer;
  };
  const Case cases[] = {
      {"40 x 25 RGB, whole", {.width = 40, .height = 25, .colorType = 2}, {}, 25 * 121 + 1},
      // 1.8 MB of rows, 300 KB of them held, reduced to 6 x 1.
      {"3000 x 200 RGB reduced", {.width = 3000, .height = 200, .colorType = 2}, {.maxSide = 6}, window + room},
      // Rows longer than half the room: two of them.
      {"50000 x 4 RGB", {.width = 50000, .height = 4, .colorType = 2}, {}, window + 2 * 150001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = deflated(filteredRows(c.picture, random, c.picture.height), 6);
    const std::uint64_t rows = 2 * rowBytes(c.picture);
    for (const std::size_t chunk : {stream.size(), stream.size() / 2 + 1, std::size_t(1000)}) {
      const Bytes png = withImageData(header(c.picture), stream, [&] { return chunk; });
      auto plan = planDecode(png, c.limits);
      ASSERT_TRUE(plan.has_value()) << plan.error();
      // libpng's plan: the target, and its two rows where it reduces.
      DecodeLimits libpng = c.limits;
      libpng.maxBytes = plan->peakBytes - 1;
      auto fallback = planDecode(png, libpng);
      ASSERT_TRUE(fallback.has_value()) << fallback.error();
      const std::uint64_t target = fallback->peakBytes - (c.limits.maxSide > 0 ? c.picture.width * 16 : 0);
      EXPECT_EQ(plan->peakBytes, c.buffer + slack + rows + target);
      DecodeLimits exact = c.limits;
      exact.maxBytes = plan->peakBytes;
      EXPECT_TRUE(decodeImage(png, exact).has_value());
    }
  }
}

// A reduced decode counts its target: the reduced pixels, the source row
// and the row of sums of its box (8 bytes a column of the box), and the
// scaler's rows when the box's size is not the one asked for; beside the
// inflater's buffer (the whole stream, which is short) and two rows the
// fast way, beside libpng's two rows libpng's.
TEST(PngFastDecodingTest, ThePlanCountsTheReducedTarget) {
  std::mt19937 random(31);
  const Picture p{.width = 40, .height = 25, .colorType = 2};
  const Bytes png = withImageData(header(p), deflated(filteredRows(p, random, p.height), 6), [] { return 100000; });
  const std::uint64_t inflated = 25 * (1 + 40 * 3), sourceRow = 40 * 4, libpngRows = 40 * 16;
  struct Case {
    const char* name;
    DecodeLimits limits;
    int width, height;
    std::uint64_t target;
  };
  const Case cases[] = {
      // 40 / 8 is below 10: a box of 4, 10 x 7.
      {"step 4", {.maxSide = 10, .keepJpegScale = true}, 10, 7, 10 * 7 * 4 + sourceRow + 10 * 8},
      {"step 4 halved", {.maxSide = 10, .keepJpegScale = true, .halveJpegScale = true}, 5, 4, 5 * 4 * 4 + sourceRow + 5 * 8},
      // Fitted to 10 x 6: the box of 4 (10 x 7), then the scaler.
      {"box then scaler", {.maxSide = 10}, 10, 6,
       10 * 6 * 4 + sourceRow + 10 * 8 + 10 * RowScaler::bytesPerColumn(7, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = planDecode(png, c.limits);
    ASSERT_TRUE(plan.has_value()) << plan.error();
    EXPECT_EQ(plan->width, c.width);
    EXPECT_EQ(plan->height, c.height);
    EXPECT_EQ(plan->peakBytes, inflated + 1 + 16 + 2 * 40 * 3 + c.target);
    DecodeLimits libpng = c.limits;
    libpng.maxBytes = plan->peakBytes - 1;
    auto fallback = planDecode(png, libpng);
    ASSERT_TRUE(fallback.has_value()) << fallback.error();
    EXPECT_EQ(fallback->peakBytes, c.target + libpngRows);
    libpng.maxBytes = c.target + libpngRows - 1;
    EXPECT_FALSE(planDecode(png, libpng).has_value());
    EXPECT_FALSE(decodeImage(png, libpng).has_value());
    DecodeLimits exact = c.limits;
    exact.maxBytes = plan->peakBytes;
    auto decoded = decodeImage(png, exact);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->width(), c.width);
    EXPECT_EQ(decoded->height(), c.height);
  }
}

TEST(PngFastDecodingTest, UndoingAFilterGivesBackTheRow) {
  std::mt19937 random(3);
  for (const int bpp : {1, 2, 3, 4, 6, 8}) {
    for (const std::size_t pixels : {std::size_t(1), std::size_t(5), std::size_t(67)}) {
      const std::size_t length = pixels * std::size_t(bpp);
      Bytes row(length), previous(length), filtered(length + 1);
      for (auto& b : row) b = std::uint8_t(random());
      for (auto& b : previous) b = std::uint8_t(random());
      for (int f = 0; f <= 4; ++f) {
        SCOPED_TRACE(::testing::Message() << "filter " << f << ", " << bpp << " bytes a pixel, " << pixels);
        applyPngFilter(PngFilter(f), row.data(), previous.data(), filtered.data(), length, bpp);
        ASSERT_TRUE(unfilterPngRow(filtered[0], filtered.data() + 1, previous.data(), length, bpp));
        EXPECT_EQ(Bytes(filtered.begin() + 1, filtered.end()), row);
      }
      Bytes kept = filtered;
      EXPECT_FALSE(unfilterPngRow(5, filtered.data() + 1, previous.data(), length, bpp));
      EXPECT_EQ(filtered, kept);
    }
  }
}

}  // namespace fast_way
}  // namespace
}  // namespace qor::gfx
