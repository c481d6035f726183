// PNG decoding: chunks that declare more than the file holds, ancillary
// chunks skipped unread, and photos above the caller's side resampled row by
// row as they are decoded, within the budget; and the lossless WebP of the
// same size, which libwebp rescales as it decodes.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/scale/resampling.h"
#include "engine/gfx/codec/png_chunks.h"
#include "engine/gfx/codec/tests/box_mean.h"

namespace qor::gfx {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put32be(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (24 - 8 * i)));
}

// A chunk with its CRC-32; `declared` replaces the length field.
void appendChunk(Bytes& png, const char* type, const Bytes& data, std::optional<std::uint32_t> declared = {}) {
  put32be(png, declared.value_or(std::uint32_t(data.size())));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put32be(png, std::uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

Bytes ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t colorType, bool interlaced = false) {
  Bytes data;
  put32be(data, width);
  put32be(data, height);
  data.insert(data.end(), {8, colorType, 0, 0, std::uint8_t(interlaced ? 1 : 0)});
  return data;
}

// An 8-bit RGB PNG whose rows come from `row` (x -> {r, g, b}, the same
// for every row), deflated as they are made, each after the first filtered
// "up" (all zeros): a large picture in a small file.
Bytes stripedPng(std::uint32_t width, std::uint32_t height, const std::function<std::array<std::uint8_t, 3>(int)>& row,
                 bool interlaced = false) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  appendChunk(png, "IHDR", ihdr(width, height, 2, interlaced));
  z_stream z{};
  deflateInit(&z, 6);
  Bytes out(1 << 16), idat;
  const auto feed = [&](const Bytes& in, int flush) {
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      deflate(&z, flush);
      idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0);
  };
  Bytes first = {0}, zeros(1 + std::size_t(width) * 3, 0);
  zeros[0] = 2;
  for (std::uint32_t x = 0; x < width; ++x) {
    const auto rgb = row(int(x));
    first.insert(first.end(), rgb.begin(), rgb.end());
  }
  // Interlaced: every pass row the same, so "up" repeats it too (pass rows
  // are shorter; the first of each pass is written plainly).
  if (!interlaced) {
    feed(first, Z_NO_FLUSH);
    for (std::uint32_t y = 1; y < height; ++y) feed(zeros, Z_NO_FLUSH);
  } else {
    static const int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : kPasses) {
      if (std::uint32_t(p[0]) >= width || std::uint32_t(p[1]) >= height) continue;
      Bytes passRow = {0}, passZeros = {2};
      for (std::uint32_t x = std::uint32_t(p[0]); x < width; x += std::uint32_t(p[2])) {
        const auto rgb = row(int(x));
        passRow.insert(passRow.end(), rgb.begin(), rgb.end());
        passZeros.insert(passZeros.end(), 3, 0);
      }
      feed(passRow, Z_NO_FLUSH);
      for (std::uint32_t y = std::uint32_t(p[1]) + std::uint32_t(p[3]); y < height; y += std::uint32_t(p[3])) {
        feed(passZeros, Z_NO_FLUSH);
      }
    }
  }
  feed({}, Z_FINISH);
  deflateEnd(&z);
  appendChunk(png, "IDAT", idat);
  appendChunk(png, "IEND", {});
  return png;
}

// Left half red, right half blue.
std::array<std::uint8_t, 3> halves(int x, int width) {
  return x < width / 2 ? std::array<std::uint8_t, 3>{255, 0, 0} : std::array<std::uint8_t, 3>{0, 0, 255};
}

// A line "<key>: <n> kB" of /proc/self/status, in bytes.
std::uint64_t statusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) << 10;
  }
  return 0;
}

// How far the resident size rose above its level before `work` while it
// ran; nothing where the peak cannot be reset.
std::optional<std::uint64_t> peakGrowthDuring(const std::function<void()>& work) {
  std::ofstream reset("/proc/self/clear_refs");
  reset << "5";
  reset.close();
  const std::uint64_t before = statusBytes("VmRSS");
  if (!reset || statusBytes("VmHWM") > before + (4u << 20)) return std::nullopt;
  work();
  const std::uint64_t peak = statusBytes("VmHWM");
  return peak > before ? peak - before : 0;
}

// The BGRA bytes of a pixel.
std::array<int, 4> at(const Bitmap& b, int x, int y) {
  const std::uint8_t* p = b.data() + std::size_t(y) * b.rowBytes() + std::size_t(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(PngDecodingTest, ChunksThatDeclareMoreThanTheFileHoldsAreRefusedAtOnce) {
  const auto started = std::chrono::steady_clock::now();
  for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "eXIf", "prVt", "PLTE"}) {
    SCOPED_TRACE(type);
    Bytes png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    appendChunk(png, "IHDR", ihdr(1, 1, 6));
    appendChunk(png, type, {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'}, 0x7FFFFFFF);
    appendChunk(png, "IDAT", {0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff});
    appendChunk(png, "IEND", {});
    ASSERT_LT(png.size(), 120u);
    const auto message = checkPngChunks(png);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, std::string("The PNG's ") + type + " chunk declares 2147483647 bytes, but only " +
                            std::to_string(png.size() - 33 - 12) + " follow.");
    for (const auto& refused : {readEncodedInfo(png).has_value(), decodeImage(png).has_value(),
                                planDecode(png, DecodeLimits{}).has_value()}) {
      EXPECT_FALSE(refused);
    }
  }
  // Beyond what a chunk may hold at all.
  Bytes huge = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  appendChunk(huge, "IHDR", ihdr(1, 1, 6));
  appendChunk(huge, "tEXt", {}, 0x80000000u);
  EXPECT_EQ(checkPngChunks(huge), "The PNG's tEXt chunk declares 2147483648 bytes, more than a chunk may hold.");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// A plan is made on the host's thread as a graphic's image is set: the
// image data past its first chunk (thousands of chunks through a large
// photo) is not read until the pixels are. The file's pages after the first
// chunk are unreadable here.
TEST(PngDecodingTest, PlanningReadsNoImageDataPastTheFirstChunk) {
  const auto page = std::size_t(sysconf(_SC_PAGESIZE));
  Bytes rows;
  for (int y = 0; y < 64; ++y) {
    rows.push_back(0);
    for (int x = 0; x < 64 * 3; ++x) rows.push_back(std::uint8_t(x * 7 + y * 13));
  }
  uLongf size = compressBound(uLong(rows.size()));
  Bytes stream(size);
  compress2(stream.data(), &size, rows.data(), uLong(rows.size()), 0);
  stream.resize(size);
  Bytes png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  appendChunk(png, "IHDR", ihdr(64, 64, 2));
  // The first chunk ends where the first page does.
  const std::size_t first = page - png.size() - 12;
  ASSERT_LT(first, stream.size());
  appendChunk(png, "IDAT", Bytes(stream.begin(), stream.begin() + std::ptrdiff_t(first)));
  for (std::size_t at = first; at < stream.size(); at += 100) {
    appendChunk(png, "IDAT", Bytes(stream.begin() + std::ptrdiff_t(at),
                                   stream.begin() + std::ptrdiff_t(std::min(at + 100, stream.size()))));
  }
  appendChunk(png, "IEND", {});
  ASSERT_TRUE(decodeImage(png).has_value());
  const std::size_t mapped = (png.size() + page - 1) / page * page;
  void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* file = static_cast<std::uint8_t*>(memory);
  std::memcpy(file, png.data(), png.size());
  ASSERT_EQ(mprotect(file + page, mapped - page, PROT_NONE), 0);
  const auto plan = planDecode(std::span<const std::uint8_t>(file, png.size()), DecodeLimits{});
  ASSERT_TRUE(plan.has_value()) << plan.error();
  EXPECT_EQ(plan->width, 64);
  munmap(memory, mapped);
}

TEST(PngDecodingTest, AncillaryChunksTheDecoderDoesNotUseAreSkippedUnread) {
  // 64 MiB of text before the image data: decoded without it, and without
  // holding it (the peak of the process grows by less than the text).
  const Bytes base = stripedPng(40, 30, [](int x) { return halves(x, 40); });
  Bytes png(base.begin(), base.begin() + 33);
  {
    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    text.resize(64u << 20, 'z');
    appendChunk(png, "tEXt", text);
  }
  png.insert(png.end(), base.begin() + 33, base.end());
  std::optional<std::expected<Bitmap, std::string>> decoded;
  const auto grown = peakGrowthDuring([&] { decoded = decodeImage(png); });
  ASSERT_TRUE(decoded->has_value()) << decoded->error();
  EXPECT_EQ(at(**decoded, 0, 0), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(at(**decoded, 39, 29), (std::array<int, 4>{255, 0, 0, 255}));
  if (grown) {
    EXPECT_LT(*grown, 16u << 20);
  }
}

// A 2 x 1 PNG of `depth` bits whose samples (each at most 255, written as
// the same fraction of the depth's full scale: times 257 at 16 bits) are
// `samples`, unfiltered, with the chunks `extra` before the image data.
Bytes samplesPng(std::uint8_t colorType, std::uint8_t depth, const std::vector<int>& samples,
                 const std::vector<std::pair<const char*, Bytes>>& extra = {}) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  Bytes header = ihdr(2, 1, colorType);
  header[8] = depth;
  appendChunk(png, "IHDR", header);
  for (const auto& [type, data] : extra) appendChunk(png, type, data);
  Bytes row = {0};
  for (int repeat = 0; repeat < 2; ++repeat) {
    for (const int v : samples) {
      if (depth == 16) {
        row.push_back(std::uint8_t(v)), row.push_back(std::uint8_t(v));
      } else {
        row.push_back(std::uint8_t(v));
      }
    }
  }
  uLongf size = compressBound(uLong(row.size()));
  Bytes idat(size);
  compress(idat.data(), &size, row.data(), uLong(row.size()));
  idat.resize(size);
  appendChunk(png, "IDAT", idat);
  appendChunk(png, "IEND", {});
  return png;
}

TEST(PngDecodingTest, AFileWithoutColourChunksIsSrgbAtEveryBitDepth) {
  Bytes linear;
  put32be(linear, 100000);
  const std::vector<std::pair<const char*, Bytes>> none, srgb = {{"sRGB", {0}}}, gamma = {{"gAMA", linear}};
  struct Case {
    const char* what;
    std::uint8_t colorType, depth;
    std::vector<int> samples;
    std::vector<std::pair<const char*, Bytes>> chunks;
    std::array<int, 4> bgra;
  };
  const Case cases[] = {
      {"RGB, 8 bits", 2, 8, {50, 100, 150}, none, {150, 100, 50, 255}},
      {"RGB, 16 bits", 2, 16, {50, 100, 150}, none, {150, 100, 50, 255}},
      {"RGBA, 16 bits", 6, 16, {50, 100, 150, 255}, none, {150, 100, 50, 255}},
      {"grey, 16 bits", 0, 16, {50}, none, {50, 50, 50, 255}},
      {"grey and alpha, 16 bits", 4, 16, {100, 255}, none, {100, 100, 100, 255}},
      {"RGB, 16 bits, sRGB chunk", 2, 16, {50, 100, 150}, srgb, {150, 100, 50, 255}},
      // A stated gamma is still converted: linear samples come out lighter.
      {"RGB, 16 bits, linear gAMA", 2, 16, {50, 100, 150}, gamma, {200, 167, 121, 255}},
      {"RGB, 8 bits, linear gAMA", 2, 8, {50, 100, 150}, gamma, {200, 167, 121, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoded = decodeImage(samplesPng(c.colorType, c.depth, c.samples, c.chunks));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    for (int x = 0; x < 2; ++x) {
      const auto got = at(*decoded, x, 0);
      for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.bgra[i], 1) << "channel " << i << " of " << x;
    }
  }
}

TEST(PngDecodingTest, APhotoAboveTheSideIsResampledRowByRowWithinTheBudget) {
  const Bytes png = stripedPng(8000, 6000, [](int x) { return halves(x, 8000); });
  ASSERT_LT(png.size(), 1u << 20);
  // The pixels a full decode takes (192 MB, 48 million) are beyond this
  // budget; the reduced pixels and a few rows of sums are not.
  const DecodeLimits limits{.maxPixels = std::uint64_t(32) << 20, .maxBytes = std::uint64_t(52) << 20, .maxSide = 4096};
  EXPECT_FALSE(planDecode(png, DecodeLimits{.maxBytes = limits.maxBytes}).has_value());
  auto plan = planDecode(png, limits);
  ASSERT_TRUE(plan.has_value()) << plan.error();
  EXPECT_EQ(plan->width, 4096);
  EXPECT_EQ(plan->height, 3072);
  EXPECT_EQ(plan->workPixels, std::uint64_t(4096) * 3072);
  EXPECT_LT(plan->peakBytes, limits.maxBytes);
  auto decoded = decodeImage(png, limits);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  ASSERT_EQ(decoded->width(), 4096);
  ASSERT_EQ(decoded->height(), 3072);
  for (const int y : {0, 1536, 3071}) {
    EXPECT_EQ(at(*decoded, 10, y), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(at(*decoded, 4085, y), (std::array<int, 4>{255, 0, 0, 255}));
  }
}

// 300 x 170 into 64 x 36: the means of 4 x 4 blocks (75 x 43; blocks of 8
// would give too few) scaled the rest of the way.
TEST(PngDecodingTest, ReducingAsTheRowsArriveGivesTheBoxThenTheScaleOfTheWholePicture) {
  const auto pattern = [](int x) {
    return std::array<std::uint8_t, 3>{std::uint8_t(x * 7), std::uint8_t(255 - x), std::uint8_t(x % 3 * 100)};
  };
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "progressive rows");
    const Bytes png = stripedPng(300, 170, pattern, interlaced);
    auto whole = decodeImage(png);
    ASSERT_TRUE(whole.has_value()) << whole.error();
    const CubicResampler filter{0.3782f, 0.3109f};
    auto expected = scalePixels(testing::boxMeanOf(*whole, 4).pixmap(), 64, 36, filter);
    auto reduced = decodeImage(png, DecodeLimits{.maxSide = 64, .downscale = filter});
    ASSERT_TRUE(reduced.has_value()) << reduced.error();
    ASSERT_EQ(reduced->width(), 64);
    ASSERT_EQ(reduced->height(), 36);
    EXPECT_EQ(std::memcmp(reduced->data(), expected->data(), expected->byteSize()), 0);
  }
}

TEST(PngDecodingTest, AReducedDecodeCountsAQuarterOfItsDeclaredPixelsAsWork) {
  struct Case {
    std::uint32_t width, height;
    bool fits;
  };
  // Within 32 Mi work pixels: up to 128 Mi declared.
  for (const Case& c : {Case{12000, 9000, true}, Case{11585, 11585, true}, Case{11586, 11586, false},
                        Case{16384, 16384, false}}) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    Bytes png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    appendChunk(png, "IHDR", ihdr(c.width, c.height, 2));
    appendChunk(png, "IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    appendChunk(png, "IEND", {});
    EXPECT_EQ(planDecode(png, DecodeLimits{.maxSide = 4096}).has_value(), c.fits);
    EXPECT_FALSE(planDecode(png, DecodeLimits{}).has_value()) << "at full size never";
  }
}

// A lossless WebP of one colour: every prefix code has one symbol, so the
// pixels take no bits at all.
Bytes constantWebp(int width, int height, std::array<std::uint8_t, 4> argb) {
  Bytes bits;
  std::uint64_t acc = 0;
  int used = 0;
  const auto put = [&](std::uint32_t value, int count) {
    acc |= std::uint64_t(value) << used;
    used += count;
    while (used >= 8) {
      bits.push_back(std::uint8_t(acc));
      acc >>= 8;
      used -= 8;
    }
  };
  put(0x2f, 8);
  put(std::uint32_t(width - 1), 14);
  put(std::uint32_t(height - 1), 14);
  put(1, 1);  // alpha used
  put(0, 3);
  put(0, 1);  // no transform
  put(0, 1);  // no colour cache
  put(0, 1);  // no meta prefix codes
  // Green, red, blue, alpha: simple codes of one 8-bit symbol; distance:
  // one 1-bit symbol.
  for (const std::uint8_t value : {argb[2], argb[1], argb[3], argb[0]}) {
    put(1, 1), put(0, 1), put(1, 1), put(value, 8);
  }
  put(1, 1), put(0, 1), put(0, 1), put(0, 1);
  if (used > 0) put(0, 8 - used);
  Bytes file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'};
  const auto le32 = [](Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
  };
  le32(file, std::uint32_t(bits.size()));
  file.insert(file.end(), bits.begin(), bits.end());
  if (bits.size() % 2 == 1) file.push_back(0);
  const std::uint32_t riff = std::uint32_t(file.size() - 8);
  for (int i = 0; i < 4; ++i) file[4 + std::size_t(i)] = std::uint8_t(riff >> (8 * i));
  return file;
}

TEST(PngDecodingTest, ALosslessWebpPhotoAboveTheSideDecodesScaledWithinTheDefaultBudget) {
  const Bytes webp = constantWebp(8000, 6000, {255, 30, 160, 90});
  const DecodeLimits limits{.maxSide = 4096};
  auto plan = planDecode(webp, limits);
  ASSERT_TRUE(plan.has_value()) << plan.error();
  EXPECT_EQ(plan->width, 4096);
  EXPECT_EQ(plan->height, 3072);
  auto decoded = decodeImage(webp, limits);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  ASSERT_EQ(decoded->width(), 4096);
  ASSERT_EQ(decoded->height(), 3072);
  EXPECT_EQ(at(*decoded, 2000, 1500), (std::array<int, 4>{90, 160, 30, 255}));
}

}  // namespace
}  // namespace qor::gfx
