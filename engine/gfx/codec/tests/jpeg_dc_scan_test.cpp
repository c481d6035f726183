// The DC-only decode of a JPEG at 1/8 scale against libjpeg's own decode at
// that scale, on seeded random files libjpeg writes.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/codec/jpeg_decoding.h"
#include "engine/gfx/codec/tests/libjpeg_file.h"
#include "engine/gfx/codec/tests/outside_tools.h"

namespace qor::gfx::jpeg_dc_scan_test {

using Bytes = std::vector<std::uint8_t>;

// A smooth random picture (a few waves of each channel, of 125 pixels or
// more to a cycle: no more detail than a photo's thumbnail at 1/8 keeps)
// with a little noise, as `components` samples a pixel.
std::vector<std::uint8_t> randomPicture(int width, int height, int components, std::mt19937& random) {
  constexpr double kFrequency = 0.05;
  std::uniform_real_distribution<double> unit(0, 1);
  struct Wave {
    double fx, fy, phase, amplitude;
  };
  std::vector<std::vector<Wave>> waves(static_cast<std::size_t>(components));
  for (auto& channel : waves) {
    for (int i = 0; i < 3; ++i) channel.push_back({unit(random) * kFrequency, unit(random) * kFrequency, unit(random) * 6, 20 + unit(random) * 40});
  }
  std::uniform_int_distribution<int> noise(-6, 6);
  std::vector<std::uint8_t> samples(std::size_t(width) * std::size_t(height) * std::size_t(components));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        double v = 128;
        for (const Wave& w : waves[std::size_t(c)]) v += w.amplitude * std::sin(w.fx * x + w.fy * y + w.phase);
        samples[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(components) + std::size_t(c)] =
            std::uint8_t(std::clamp(int(v) + noise(random), 0, 255));
      }
    }
  }
  return samples;
}

struct FileCase {
  int width, height, components;
  // The luma's sampling factors (the chroma's are 1 x 1).
  int h, v;
  int quality, restartInterval;
  bool progressive = false;
};

Bytes writeFile(const FileCase& c, std::mt19937& random) {
  const auto samples = randomPicture(c.width, c.height, c.components, random);
  return testing::libjpegFile(
      c.width, c.height, c.components,
      [&](int y) { return samples.data() + std::size_t(y) * std::size_t(c.width) * std::size_t(c.components); },
      [&](jpeg_compress_struct& cinfo) {
        jpeg_set_quality(&cinfo, c.quality, TRUE);
        cinfo.comp_info[0].h_samp_factor = c.h;
        cinfo.comp_info[0].v_samp_factor = c.v;
        cinfo.restart_interval = unsigned(c.restartInterval);
        if (c.progressive) jpeg_simple_progression(&cinfo);
      });
}

struct Picture {
  int width = 0, height = 0;
  Bytes bgra;
};

// libjpeg's own decode at 1/8 (of a file it decodes without complaint).
Picture libjpegEighth(const Bytes& file) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 8;
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  Picture out{int(cinfo.output_width), int(cinfo.output_height), {}};
  out.bgra.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.bgra.data() + std::size_t(cinfo.output_scanline) * std::size_t(out.width) * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// The engine's decode at 1/8 (a side of 1 asked for, the scale kept).
std::expected<Bitmap, std::string> engineEighth(const Bytes& file) {
  return decodeJpeg(file, DecodeLimits{.maxSide = 1, .keepJpegScale = true});
}

Picture pictureOf(const Bitmap& bitmap) {
  Picture out{bitmap.width(), bitmap.height(), {}};
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::uint8_t* row = bitmap.data() + std::size_t(y) * bitmap.rowBytes();
    out.bgra.insert(out.bgra.end(), row, row + std::size_t(bitmap.width()) * 4);
  }
  return out;
}

struct Difference {
  int max = 0;
  double mean = 0;
};

Difference differenceOf(const Picture& a, const Picture& b) {
  Difference d;
  double sum = 0;
  for (std::size_t i = 0; i < a.bgra.size(); ++i) {
    const int diff = std::abs(int(a.bgra[i]) - int(b.bgra[i]));
    d.max = std::max(d.max, diff);
    sum += diff;
  }
  d.mean = a.bgra.empty() ? 0 : sum / double(a.bgra.size());
  return d;
}

std::string describe(const FileCase& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + " components " + std::to_string(c.components) +
         " luma " + std::to_string(c.h) + "x" + std::to_string(c.v) + " quality " + std::to_string(c.quality) +
         " restart " + std::to_string(c.restartInterval);
}

// The case's file decoded at 1/8 by the engine and by libjpeg; nothing,
// with the failure recorded, when the engine's decode fails or the two
// differ in size.
std::optional<std::pair<Picture, Picture>> eighthsOf(const FileCase& c, std::mt19937& random) {
  const Bytes file = writeFile(c, random);
  auto ours = engineEighth(file);
  if (!ours) {
    ADD_FAILURE() << describe(c) << ": " << ours.error();
    return std::nullopt;
  }
  std::pair<Picture, Picture> out{pictureOf(*ours), libjpegEighth(file)};
  if (out.first.width != out.second.width || out.first.height != out.second.height) {
    ADD_FAILURE() << describe(c) << ": " << out.first.width << " x " << out.first.height << " against libjpeg's "
                  << out.second.width << " x " << out.second.height;
    return std::nullopt;
  }
  return out;
}

TEST(JpegDcScanTest, EverySamplingTheDecodeTakesMatchesLibjpegExactly) {
  // Each pixel of grey and full chroma is one block's mean in libjpeg's
  // decode too; chroma of half the width and height both is its 2 x 2
  // reduced transform of each block, which the decode runs on the same
  // terms (sides that are not multiples of 16 leave out a row or column of
  // them); chroma of half the width or height alone is each block's mean
  // repeated over two pixels, as libjpeg upsamples at 1/8; the colour
  // conversion is libjpeg's arithmetic.
  std::mt19937 random(20261231);
  const FileCase cases[] = {
      {37, 53, 1, 1, 1, 90, 0},   {100, 67, 1, 2, 2, 50, 3},  {131, 29, 1, 1, 2, 100, 1},
      {64, 64, 1, 1, 1, 10, 7},   {45, 77, 3, 1, 1, 95, 0},   {90, 41, 3, 1, 1, 40, 5},
      {9, 130, 3, 1, 1, 75, 2},   {267, 145, 3, 2, 2, 90, 0}, {230, 197, 3, 2, 2, 75, 2},
      {33, 250, 3, 2, 2, 30, 1},  {160, 96, 3, 2, 2, 100, 4}, {17, 9, 3, 2, 2, 60, 0},
      {8, 8, 3, 2, 2, 85, 1},     {121, 119, 3, 2, 2, 5, 7},  {199, 159, 3, 2, 1, 85, 4},
      {17, 9, 3, 2, 1, 60, 0},    {181, 223, 3, 1, 2, 95, 3}, {8, 200, 3, 1, 2, 50, 0},
      {64, 48, 3, 2, 1, 100, 1},  {9, 17, 3, 1, 2, 70, 2},
  };
  for (const FileCase& c : cases) {
    const auto eighths = eighthsOf(c, random);
    if (!eighths) continue;
    const auto& [got, expected] = *eighths;
    EXPECT_TRUE(got.bgra == expected.bgra) << describe(c) << ": max difference " << differenceOf(got, expected).max;
  }
}

// djpeg's picture of `file` at 1/8 as BGRA (a grey file's samples in all
// three colours), or nothing when it fails.
std::optional<Picture> djpegEighth(const Bytes& file) {
  const auto out = testing::toolOutput("djpeg -scale 1/8 -pnm", file);
  const auto picture = out ? testing::readNetpbm(*out) : std::nullopt;
  if (!picture) return std::nullopt;
  return Picture{picture->width, picture->height, picture->bgra};
}

TEST(JpegDcScanTest, EverySamplingDecodesAtAnEighthAsDjpegDoes) {
  // Seeded files of every sampling of the luma libjpeg writes (the chroma at
  // 1 x 1; its blocks of an MCU at most 10), and chroma planes sampled
  // differently from each other, against djpeg -scale 1/8: the DC-only
  // decode takes those of up to 2 x 2, libjpeg the others.
  if (!testing::hasTool("djpeg")) GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
  struct Sampling {
    int y[2], cb[2], cr[2];
  };
  std::vector<Sampling> samplings;
  for (int h = 1; h <= 4; ++h) {
    for (int v = 1; v <= 4; ++v) {
      if (h * v <= 8) samplings.push_back({{h, v}, {1, 1}, {1, 1}});
    }
  }
  samplings.push_back({{2, 2}, {1, 2}, {2, 1}});
  samplings.push_back({{2, 2}, {2, 2}, {1, 1}});
  samplings.push_back({{2, 1}, {2, 1}, {1, 1}});
  samplings.push_back({{1, 2}, {1, 1}, {1, 2}});
  std::mt19937 random(121);
  std::uniform_int_distribution<int> side(1, 200), quality(5, 100), restart(0, 6);
  int cases = 0;
  for (const Sampling& s : samplings) {
    // Seeded sizes, and a 640 x 480 photo's for chroma halved one way.
    const bool halvedOneWay = s.y[0] * s.y[1] == 2 && s.cb[0] * s.cb[1] == 1;
    for (int round = 0; round < 3; ++round) {
      const bool photo = round == 0 && halvedOneWay;
      const int width = photo ? 640 : side(random), height = photo ? 480 : side(random);
      const int q = quality(random), interval = restart(random);
      const auto samples = randomPicture(width, height, 3, random);
      const Bytes file = testing::libjpegFile(
          width, height, 3,
          [&](int y) { return samples.data() + std::size_t(y) * std::size_t(width) * 3; },
          [&](jpeg_compress_struct& cinfo) {
            jpeg_set_quality(&cinfo, q, TRUE);
            const int* factors[] = {s.y, s.cb, s.cr};
            for (int c = 0; c < 3; ++c) {
              cinfo.comp_info[c].h_samp_factor = factors[c][0];
              cinfo.comp_info[c].v_samp_factor = factors[c][1];
            }
            cinfo.restart_interval = unsigned(interval);
          });
      const std::string what = std::to_string(width) + " x " + std::to_string(height) + ", Y " +
                               std::to_string(s.y[0]) + "x" + std::to_string(s.y[1]) + " Cb " +
                               std::to_string(s.cb[0]) + "x" + std::to_string(s.cb[1]) + " Cr " +
                               std::to_string(s.cr[0]) + "x" + std::to_string(s.cr[1]) + ", quality " +
                               std::to_string(q) + ", restart " + std::to_string(interval);
      auto ours = engineEighth(file);
      const auto theirs = djpegEighth(file);
      ASSERT_TRUE(ours.has_value()) << what << ": " << ours.error();
      ASSERT_TRUE(theirs.has_value()) << what << ": djpeg failed";
      const Picture got = pictureOf(*ours);
      ASSERT_EQ(std::pair(got.width, got.height), std::pair(theirs->width, theirs->height)) << what;
      EXPECT_TRUE(got.bgra == theirs->bgra) << what << ": max difference " << differenceOf(got, *theirs).max;
      ++cases;
    }
  }
  // A grey file too.
  const auto samples = randomPicture(211, 97, 1, random);
  const Bytes grey =
      testing::libjpegFile(211, 97, 1, [&](int y) { return samples.data() + std::size_t(y) * 211; });
  auto ours = engineEighth(grey);
  const auto theirs = djpegEighth(grey);
  ASSERT_TRUE(ours.has_value() && theirs.has_value());
  EXPECT_TRUE(pictureOf(*ours).bgra == theirs->bgra);
  EXPECT_EQ(cases, int(samplings.size()) * 3);
}

TEST(JpegDcScanTest, FilesItDoesNotTakeDecodeThroughLibjpeg) {
  // Progressive files, colour spaces other than YCbCr and luma of four
  // times the chroma's width go libjpeg's way; a 4:2:2 file's baseline twin
  // goes the DC-only decode's, to the same bytes.
  std::mt19937 random(11);
  const FileCase twin{120, 88, 3, 2, 1, 80, 0};
  std::mt19937 again = random;
  const Bytes baseline = writeFile(twin, random);
  FileCase progressive = twin;
  progressive.progressive = true;
  const Bytes stepped = writeFile(progressive, again);
  const auto samples = randomPicture(40, 24, 3, random);
  const Bytes rgb = testing::libjpegFile(
      40, 24, 3, [&](int y) { return samples.data() + std::size_t(y) * 40 * 3; },
      [](jpeg_compress_struct& cinfo) { jpeg_set_colorspace(&cinfo, JCS_RGB); });
  const Bytes wide = writeFile({120, 88, 3, 4, 1, 80, 0}, random);
  for (const Bytes* file : {&stepped, &rgb, &wide}) {
    auto ours = engineEighth(*file);
    ASSERT_TRUE(ours.has_value()) << ours.error();
    EXPECT_TRUE(pictureOf(*ours).bgra == libjpegEighth(*file).bgra);
  }
  auto fast = engineEighth(baseline);
  ASSERT_TRUE(fast.has_value()) << fast.error();
  EXPECT_TRUE(pictureOf(*fast).bgra == libjpegEighth(baseline).bgra);
  EXPECT_TRUE(pictureOf(*fast).bgra == libjpegEighth(stepped).bgra);
}

// Where the entropy-coded data of a file of one scan begins and ends (its
// end-of-image marker).
std::pair<std::size_t, std::size_t> scanOf(const Bytes& file) {
  for (std::size_t i = 2; i + 3 < file.size();) {
    const std::size_t length = std::size_t(file[i + 2]) << 8 | file[i + 3];
    if (file[i + 1] == 0xDA) return {i + 2 + length, file.size() - 2};
    i += 2 + length;
  }
  return {0, 0};
}

TEST(JpegDcScanTest, DamagedScansEndAsLibjpegsDecodeDoes) {
  // A picture where libjpeg (here its decode at full size, which reads the
  // same codes) gives one, and then libjpeg's 1/8 picture to the byte; else
  // its error.
  std::mt19937 random(5);
  const Bytes colour = writeFile({70, 50, 3, 2, 1, 85, 2}, random);
  const Bytes grey = writeFile({70, 50, 1, 1, 1, 85, 3}, random);
  const Bytes quartered = writeFile({75, 45, 3, 2, 2, 95, 1}, random);
  std::vector<std::pair<std::string, Bytes>> damaged;
  for (const Bytes* base : {&colour, &grey, &quartered}) {
    const auto add = [&](std::string what, Bytes file) { damaged.emplace_back(std::move(what), std::move(file)); };
    const auto [begin, end] = scanOf(*base);
    ASSERT_GT(end, begin);
    const auto cut = [&](std::size_t at) { return Bytes(base->begin(), base->begin() + std::ptrdiff_t(at)); };
    add("cut in the scan", cut((begin + end) / 2));
    add("cut after the first byte of the scan", cut(begin + 1));
    add("without its end marker", cut(end));
    Bytes ones = *base;
    for (std::size_t i = (begin + end) / 2; i < (begin + end) / 2 + 8; i += 2) ones[i] = 0xFF, ones[i + 1] = 0x00;
    add("a run of one bits", ones);
    std::size_t restart = begin;
    while (restart + 1 < end && !(((*base)[restart] == 0xFF) && ((*base)[restart + 1] & 0xF8) == 0xD0)) ++restart;
    ASSERT_LT(restart + 1, end) << "the file has restart markers";
    Bytes wrong = *base;
    wrong[restart + 1] = 0xD3;
    add("a restart marker out of turn", wrong);
    Bytes missing = *base;
    missing.erase(missing.begin() + std::ptrdiff_t(restart), missing.begin() + std::ptrdiff_t(restart) + 2);
    add("a restart marker left out", missing);
    Bytes padded = *base;
    padded.insert(padded.begin() + std::ptrdiff_t(end), {0x12, 0x34, 0x56});
    add("bytes before the end marker", padded);
    Bytes trailing = *base;
    trailing.insert(trailing.begin() + std::ptrdiff_t(end), {0xFF, 0xDA, 0x00, 0x02});
    add("a second scan header", trailing);
    for (int i = 0; i < 12; ++i) {
      Bytes flipped = *base;
      std::uniform_int_distribution<std::size_t> at(begin, end - 1);
      flipped[at(random)] ^= std::uint8_t(1 << (i % 8));
      add("a flipped bit " + std::to_string(i), flipped);
    }
  }
  int pictures = 0;
  for (const auto& [what, file] : damaged) {
    auto reduced = engineEighth(file);
    auto full = decodeJpeg(file, DecodeLimits{});
    ASSERT_EQ(reduced.has_value(), full.has_value()) << what << ": " << (reduced ? full.error() : reduced.error());
    if (!full) {
      EXPECT_EQ(reduced.error(), full.error()) << what;
    } else {
      EXPECT_TRUE(pictureOf(*reduced).bgra == libjpegEighth(file).bgra) << what;
    }
    pictures += full.has_value();
  }
  EXPECT_GT(pictures, 2) << "some damage libjpeg decodes through";
  EXPECT_LT(pictures, int(damaged.size()) - 6) << "and some it refuses";
}

// Bits into a JPEG's entropy-coded data, a 0 byte after each 0xFF.
struct ScanWriter {
  Bytes bytes;
  std::uint32_t held = 0;
  int count = 0;
  void put(std::uint32_t bits, int length) {
    for (int i = length - 1; i >= 0; --i) {
      held = held << 1 | ((bits >> i) & 1);
      if (++count == 8) flush();
    }
  }
  void flush() {
    bytes.push_back(std::uint8_t(held));
    if (held == 0xFF) bytes.push_back(0);
    held = 0;
    count = 0;
  }
  // The last byte filled with 1 bits.
  void pad() {
    if (count > 0) put(0xFF, 8 - count);
  }
};

void putSegment(Bytes& file, std::uint8_t marker, const Bytes& body) {
  file.insert(file.end(), {0xFF, marker, std::uint8_t((body.size() + 2) >> 8), std::uint8_t(body.size() + 2)});
  file.insert(file.end(), body.begin(), body.end());
}

// A 16 x 16 YCbCr file of one MCU (chroma at half the luma's width and
// height) with tables of its own: DC sizes 0 to 11 as 4-bit codes, the AC
// symbols 0x00, 0xF0, 0xF5, 0x01 and 0xE5 as 3-bit ones. The luma blocks and Cr
// are flat; Cb's AC terms are `cbAc`, symbols each with the extra bits of
// its value (given as {symbol, bits}).
Bytes handMadeQuarteredFile(const std::vector<std::pair<std::uint8_t, std::uint32_t>>& cbAc) {
  Bytes file{0xFF, 0xD8};
  Bytes quantisers{0x00};
  for (int i = 0; i < DCTSIZE2; ++i) quantisers.push_back(std::uint8_t(8 + i));
  putSegment(file, 0xDB, quantisers);
  putSegment(file, 0xC0, {8, 0, 16, 0, 16, 3, 1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0});
  Bytes dcTable{0x00, 0, 0, 0, 12};
  dcTable.resize(1 + 16);
  for (std::uint8_t size = 0; size < 12; ++size) dcTable.push_back(size);
  putSegment(file, 0xC4, dcTable);
  const std::uint8_t acSymbols[] = {0x00, 0xF0, 0xF5, 0x01, 0xE5};
  Bytes acTable{0x10, 0, 0, 5};
  acTable.resize(1 + 16);
  acTable.insert(acTable.end(), std::begin(acSymbols), std::end(acSymbols));
  putSegment(file, 0xC4, acTable);
  putSegment(file, 0xDA, {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0});
  const auto acCode = [&](std::uint8_t symbol) {
    return std::uint32_t(std::find(std::begin(acSymbols), std::end(acSymbols), symbol) - std::begin(acSymbols));
  };
  ScanWriter scan;
  const auto flatBlock = [&](std::uint32_t dcSize, std::uint32_t dcBits) {
    scan.put(dcSize, 4);
    scan.put(dcBits, int(dcSize));
    scan.put(acCode(0x00), 3);
  };
  for (int i = 0; i < 4; ++i) flatBlock(i == 0 ? 3 : 0, 5);
  scan.put(2, 4);
  scan.put(3, 2);
  for (const auto& [symbol, bits] : cbAc) {
    scan.put(acCode(symbol), 3);
    scan.put(bits, symbol & 15);
  }
  flatBlock(3, 2);
  scan.pad();
  file.insert(file.end(), scan.bytes.begin(), scan.bytes.end());
  file.insert(file.end(), {0xFF, 0xD9});
  return file;
}

TEST(JpegDcScanTest, ARunPastTheLastTermPutsItsTermLastAsLibjpegDoes) {
  // Three runs of 16 zeros reach term 49; a run of 15 more goes past the
  // block's 63, where libjpeg stores the term as the last one (which its
  // 2 x 2 transform reads) and ends the block. The same with the term
  // reached properly, and a block ended before its last term, are the
  // cases around it.
  using Terms = std::vector<std::pair<std::uint8_t, std::uint32_t>>;
  const std::pair<std::string, Terms> cases[] = {
      {"a run past the end", {{0xF0, 0}, {0xF0, 0}, {0xF0, 0}, {0xF5, 31}}},
      {"the last term", {{0xF0, 0}, {0xF0, 0}, {0xF0, 0}, {0xE5, 9}}},
      {"an early end", {{0x01, 0}, {0xF5, 17}, {0x00, 0}}},
  };
  for (const auto& [what, terms] : cases) {
    const Bytes file = handMadeQuarteredFile(terms);
    auto ours = engineEighth(file);
    ASSERT_TRUE(ours.has_value()) << what << ": " << ours.error();
    EXPECT_TRUE(pictureOf(*ours).bgra == libjpegEighth(file).bgra) << what;
  }
}

// A file of `width` x `height` whose blocks hold seeded random terms (DC
// from -1023 to 1023, a few AC ones from -acRange to acRange), written as
// coefficients with seeded random quantisers, that of the DC terms
// `dcQuantiser`: grey, or with `quartered` YCbCr whose chroma has half the
// luma's width and height.
Bytes coefficientFile(int width, int height, unsigned dcQuantiser, bool quartered, int acRange, std::mt19937& random) {
  testing::LibjpegCompressor writer(width, height, quartered ? 3 : 1, quartered ? JCS_YCbCr : JCS_GRAYSCALE);
  jpeg_compress_struct& cinfo = writer.cinfo;
  const int tables = quartered ? 2 : 1;
  std::uniform_int_distribution<unsigned> quantiser(1, 255);
  for (int t = 0; t < tables; ++t) {
    unsigned table[DCTSIZE2];
    for (unsigned& q : table) q = quantiser(random);
    table[0] = dcQuantiser;
    jpeg_add_quant_table(&cinfo, t, table, 100, TRUE);
  }
  const int lumaSide = quartered ? 2 : 1;
  cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = lumaSide;
  std::vector<jvirt_barray_ptr> arrays;
  std::vector<std::pair<JDIMENSION, JDIMENSION>> blocks;
  for (int c = 0; c < cinfo.num_components; ++c) {
    // Whole MCUs of blocks, as the coefficient writer reads them.
    const int factor = c == 0 ? lumaSide : 1;
    const JDIMENSION mcuSide = JDIMENSION(8 * lumaSide);
    const JDIMENSION wide = (cinfo.image_width + mcuSide - 1) / mcuSide * JDIMENSION(factor);
    const JDIMENSION high = (cinfo.image_height + mcuSide - 1) / mcuSide * JDIMENSION(factor);
    blocks.emplace_back(wide, high);
    arrays.push_back((*cinfo.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, TRUE, wide,
                                                       high, JDIMENSION(factor)));
  }
  jpeg_write_coefficients(&cinfo, arrays.data());
  std::uniform_int_distribution<int> dc(-1023, 1023), ac(-acRange, acRange), position(1, DCTSIZE2 - 1);
  for (std::size_t c = 0; c < arrays.size(); ++c) {
    for (JDIMENSION y = 0; y < blocks[c].second; ++y) {
      JBLOCKARRAY row =
          (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c], y, 1, TRUE);
      for (JDIMENSION x = 0; x < blocks[c].first; ++x) {
        JCOEF* block = row[0][x];
        std::fill(block, block + DCTSIZE2, JCOEF(0));
        block[0] = JCOEF(dc(random));
        for (int i = 0; i < 5; ++i) block[position(random)] = JCOEF(ac(random));
      }
    }
  }
  return writer.finish();
}

TEST(JpegDcScanTest, TermsBeyondTheSampleRangeDecodeAsLibjpegs) {
  // Terms no picture's samples give (a mean of up to some 32,000 levels
  // either side, products with their quantisers past 16 bits): libjpeg
  // clamps the means it can get from 8-bit samples and wraps the others
  // around, and its 2 x 2 transform keeps each product and its first
  // pass's odd terms to 16 bits, wraps in 32 and clamps; the decode gives
  // the same bytes.
  struct Case {
    unsigned dcQuantiser;
    bool quartered;
    int acRange;
  };
  const Case cases[] = {{1, false, 40}, {8, false, 40},  {37, false, 40},  {255, false, 40},
                        {1, true, 40},  {8, true, 1023}, {37, true, 1023}, {255, true, 300}};
  std::mt19937 random(3);
  for (const Case& c : cases) {
    const Bytes file = coefficientFile(93, 61, c.dcQuantiser, c.quartered, c.acRange, random);
    auto ours = engineEighth(file);
    ASSERT_TRUE(ours.has_value()) << ours.error();
    EXPECT_TRUE(pictureOf(*ours).bgra == libjpegEighth(file).bgra)
        << "DC quantiser " << c.dcQuantiser << (c.quartered ? " quartered" : " grey") << " AC terms to " << c.acRange;
  }
}

}  // namespace qor::gfx::jpeg_dc_scan_test
