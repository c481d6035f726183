// The colour that H.265 parameter sets declare: sequence parameter sets
// written here bit by bit, with every part of the syntax before the VUI
// that changes where the VUI starts, malformed ones, configuration records
// of several arrays, two records of x265, and the colour an H.265 track of
// an MP4 file ends up with beside its 'colr' box.
#include "engine/media/hevc_color_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/media/tests/hevc_track_file.h"

namespace qor::media {
namespace hevc_color_test {
namespace {

// The bits of a parameter set, written as the stream's syntax reads them.
class Bits {
 public:
  void u(std::uint64_t value, int count) {
    for (int i = count; i-- > 0;) bits_.push_back(((value >> i) & 1u) != 0);
  }
  void flag(bool value) { u(value ? 1 : 0, 1); }
  void ue(std::uint32_t value) {
    const std::uint64_t v = std::uint64_t(value) + 1;
    const int width = int(std::bit_width(v));
    u(0, width - 1);
    u(v, width);
  }
  void se(std::int64_t value) { ue(std::uint32_t(value > 0 ? 2 * value - 1 : -2 * value)); }

  // The NAL unit: the header, then the payload with its stop bit and with
  // an emulation prevention byte after every two zero bytes that a byte of
  // 3 or less follows.
  std::vector<std::uint8_t> nalUnit(std::uint8_t header0, std::uint8_t header1) const {
    std::vector<bool> bits = bits_;
    bits.push_back(true);
    while (bits.size() % 8 != 0) bits.push_back(false);
    std::vector<std::uint8_t> out{header0, header1};
    int zeros = 0;
    for (std::size_t i = 0; i < bits.size(); i += 8) {
      std::uint8_t byte = 0;
      for (std::size_t k = 0; k < 8; ++k) byte = std::uint8_t((byte << 1) | (bits[i + k] ? 1 : 0));
      if (zeros >= 2 && byte <= 3) {
        out.push_back(3);
        zeros = 0;
      }
      out.push_back(byte);
      zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
  }

 private:
  std::vector<bool> bits_;
};

struct Colour {
  std::uint8_t primaries, transfer, matrix;
};

// What varies between the sequence parameter sets of the cases.
struct Shape {
  std::uint8_t header0 = 0x42, header1 = 0x01;  // an SPS (type 33) of layer 0
  std::uint32_t compatibility = 0;              // all zero: the set carries emulation prevention bytes
  std::uint32_t maxSubLayersMinus1 = 0;
  bool subLayerProfiles = false;
  bool overlongId = false;
  std::uint32_t chromaFormat = 1;
  bool conformanceWindow = false;
  std::uint32_t bitDepthMinus8 = 0;
  std::uint32_t pocLsbBitsMinus4 = 4;
  bool orderingPerSubLayer = false;
  bool scalingLists = false;
  bool pcm = false;
  std::function<void(Bits&)> shortTermSets = [](Bits& b) { b.ue(0); };
  std::uint32_t longTermPictures = 0;
  bool vui = true;
  bool aspectRatio = false;
  bool overscan = false;
  bool signalType = true;
  bool fullRange = false;
  std::optional<Colour> colour = Colour{1, 1, 1};
  std::size_t cut = 0;  // bytes taken off the end
};

void writeProfileTierLevel(Bits& b, const Shape& s) {
  b.u(0, 2), b.u(0, 1), b.u(1, 5);  // profile space, tier, Main
  b.u(s.compatibility, 32);
  b.u(0, 48);  // source flags and constraints
  b.u(93, 8);  // level 3.1
  for (std::uint32_t i = 0; i < s.maxSubLayersMinus1; ++i) b.flag(s.subLayerProfiles), b.flag(s.subLayerProfiles);
  if (s.maxSubLayersMinus1 > 0) {
    for (std::uint32_t i = s.maxSubLayersMinus1; i < 8; ++i) b.u(0, 2);
  }
  for (std::uint32_t i = 0; i < s.maxSubLayersMinus1 && s.subLayerProfiles; ++i) {
    b.u(0x0160000000ull, 40), b.u(0xFFFFFFFFFFFull, 48);  // a sub-layer profile of 88 bits
    b.u(90, 8);
  }
}

void writeScalingLists(Bits& b) {
  for (int sizeId = 0; sizeId < 4; ++sizeId) {
    for (int matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
      const bool coded = matrixId % 2 == 0;
      b.flag(coded);
      if (!coded) {
        b.ue(1);
        continue;
      }
      if (sizeId > 1) b.se(-5);
      const int coefficients = std::min(64, 1 << (4 + (sizeId << 1)));
      for (int i = 0; i < coefficients; ++i) b.se(i % 5 - 2);
    }
  }
}

void writeVui(Bits& b, const Shape& s) {
  b.flag(s.aspectRatio);
  if (s.aspectRatio) b.u(255, 8), b.u(64, 16), b.u(45, 16);
  b.flag(s.overscan);
  if (s.overscan) b.flag(true);
  b.flag(s.signalType);
  if (s.signalType) {
    b.u(5, 3);  // video_format: unspecified
    b.flag(s.fullRange);
    b.flag(s.colour.has_value());
    if (s.colour) b.u(s.colour->primaries, 8), b.u(s.colour->transfer, 8), b.u(s.colour->matrix, 8);
  }
  for (int i = 0; i < 7; ++i) b.flag(false);  // chroma location to bitstream restriction: none
}

std::vector<std::uint8_t> sps(const Shape& s) {
  Bits b;
  b.u(0, 4), b.u(s.maxSubLayersMinus1, 3), b.flag(true);
  writeProfileTierLevel(b, s);
  if (s.overlongId) {
    b.u(0, 40), b.u(1, 1);
  } else {
    b.ue(0);
  }
  b.ue(s.chromaFormat);
  if (s.chromaFormat == 3) b.flag(false);
  b.ue(1920), b.ue(1080);
  b.flag(s.conformanceWindow);
  if (s.conformanceWindow) b.ue(0), b.ue(2), b.ue(0), b.ue(4);
  b.ue(s.bitDepthMinus8), b.ue(s.bitDepthMinus8), b.ue(s.pocLsbBitsMinus4);
  b.flag(s.orderingPerSubLayer);
  for (std::uint32_t i = s.orderingPerSubLayer ? 0 : s.maxSubLayersMinus1; i <= s.maxSubLayersMinus1; ++i) {
    b.ue(4), b.ue(2), b.ue(0);
  }
  b.ue(0), b.ue(3), b.ue(0), b.ue(3), b.ue(2), b.ue(2);
  b.flag(s.scalingLists);
  if (s.scalingLists) b.flag(true), writeScalingLists(b);
  b.flag(false), b.flag(true);
  b.flag(s.pcm);
  if (s.pcm) b.u(7, 4), b.u(7, 4), b.ue(0), b.ue(1), b.flag(true);
  s.shortTermSets(b);
  b.flag(s.longTermPictures > 0);
  if (s.longTermPictures > 0) {
    b.ue(s.longTermPictures);
    for (std::uint32_t i = 0; i < s.longTermPictures; ++i) b.u(i * 7, int(s.pocLsbBitsMinus4 + 4)), b.flag(true);
  }
  b.flag(true), b.flag(true);
  b.flag(s.vui);
  if (s.vui) writeVui(b, s);
  b.flag(false);  // no extensions
  auto unit = b.nalUnit(s.header0, s.header1);
  unit.resize(unit.size() - std::min(s.cut, unit.size()));
  return unit;
}

// A set of its own; every set after the first says it is not predicted.
void explicitSet(Bits& b, int index, const std::vector<std::uint32_t>& before,
                 const std::vector<std::uint32_t>& after) {
  if (index > 0) b.flag(false);
  b.ue(std::uint32_t(before.size())), b.ue(std::uint32_t(after.size()));
  for (const std::uint32_t d : before) b.ue(d), b.flag(true);
  for (const std::uint32_t d : after) b.ue(d), b.flag(false);
}

// A set predicted from the one before it: the sign and magnitude of the
// delta, then for each candidate (the reference's pictures, then the delta
// itself) whether the current picture uses it and, if not, whether it is kept.
void predictedSet(Bits& b, bool negative, std::uint32_t magnitudeMinus1,
                  const std::vector<std::pair<bool, bool>>& use) {
  b.flag(true), b.flag(negative), b.ue(magnitudeMinus1);
  for (const auto& [used, kept] : use) {
    b.flag(used);
    if (!used) b.flag(kept);
  }
}

struct Case {
  const char* name;
  Shape shape;
  std::optional<HEVCColorInfo> expected;
};

TEST(HEVCColorInfo, SequenceParameterSetsDeclareTheirVideoSignalType) {
  const HEVCColorInfo bt709{1, 1, 1, false};
  const Case cases[] = {
      {"BT.709, limited range", {}, bt709},
      {"BT.601, full range", {.fullRange = true, .colour = Colour{6, 6, 6}}, HEVCColorInfo{6, 6, 6, true}},
      {"a signal type without colour description",
       {.fullRange = true, .colour = std::nullopt},
       HEVCColorInfo{2, 2, 2, true}},
      {"a VUI without signal type", {.signalType = false}, std::nullopt},
      {"no VUI", {.vui = false}, std::nullopt},
      {"the usual compatibility flags", {.compatibility = 0x60000000}, bt709},
      {"sub-layers with their own profiles, levels and ordering",
       {.maxSubLayersMinus1 = 2, .subLayerProfiles = true, .orderingPerSubLayer = true},
       bt709},
      {"sub-layers without profiles", {.maxSubLayersMinus1 = 6}, bt709},
      {"4:4:4 with a conformance window in 10 bits",
       {.chromaFormat = 3, .conformanceWindow = true, .bitDepthMinus8 = 2, .colour = Colour{9, 16, 9}},
       HEVCColorInfo{9, 16, 9, false}},
      {"scaling lists and PCM",
       {.scalingLists = true, .pcm = true, .colour = Colour{5, 4, 5}},
       HEVCColorInfo{5, 4, 5, false}},
      {"long-term pictures with 16-bit picture order counts", {.pocLsbBitsMinus4 = 12, .longTermPictures = 32}, bt709},
      {"an explicit aspect ratio and overscan",
       {.aspectRatio = true, .overscan = true, .colour = Colour{12, 13, 14}},
       HEVCColorInfo{12, 13, 14, false}},
      // Set 1 keeps three of set 0's four candidates (-2, -1 and 1), set 2
      // drops the one whose delta comes to 0 and keeps three (-1, 1, 2),
      // so set 3 reads four candidates.
      {"short-term sets predicted from each other",
       {.shortTermSets =
            [](Bits& b) {
              b.ue(4);
              explicitSet(b, 0, {0, 1}, {1});
              predictedSet(b, true, 0, {{true, true}, {false, false}, {false, true}, {true, true}});
              predictedSet(b, false, 0, {{true, true}, {true, true}, {true, true}, {true, true}});
              predictedSet(b, false, 1, {{false, true}, {false, false}, {true, true}, {false, false}});
            },
        .colour = Colour{1, 14, 10}},
       HEVCColorInfo{1, 14, 10, false}},
      {"sixteen pictures in a set",
       {.shortTermSets =
            [](Bits& b) {
              b.ue(1);
              explicitSet(b, 0, std::vector<std::uint32_t>(10, 0), std::vector<std::uint32_t>(6, 2));
            }},
       bt709},
      // Malformed or out of range: nothing is declared.
      {"cut inside the VUI", {.cut = 3}, std::nullopt},
      {"cut inside the profile", {.cut = 40}, std::nullopt},
      {"seven sub-layers above the base one", {.maxSubLayersMinus1 = 7}, std::nullopt},
      {"an exponential-Golomb code of 41 bits", {.overlongId = true}, std::nullopt},
      {"chroma format 4", {.chromaFormat = 4}, std::nullopt},
      {"a bit depth of 17", {.bitDepthMinus8 = 9}, std::nullopt},
      {"picture order counts of 17 bits", {.pocLsbBitsMinus4 = 13}, std::nullopt},
      {"65 short-term sets",
       {.shortTermSets =
            [](Bits& b) {
              b.ue(65);
              for (int i = 0; i < 65; ++i) explicitSet(b, i, {0}, {});
            }},
       std::nullopt},
      {"seventeen pictures in a set",
       {.shortTermSets =
            [](Bits& b) {
              b.ue(1);
              explicitSet(b, 0, std::vector<std::uint32_t>(9, 0), std::vector<std::uint32_t>(8, 0));
            }},
       std::nullopt},
      {"a picture order count delta of 2^15 + 1",
       {.shortTermSets =
            [](Bits& b) {
              b.ue(1);
              explicitSet(b, 0, {32768}, {});
            }},
       std::nullopt},
      {"33 long-term pictures", {.longTermPictures = 33}, std::nullopt},
      {"an SPS of layer 1", {.header0 = 0x42, .header1 = 0x09}, std::nullopt},
      {"a PPS", {.header0 = 0x44}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto unit = sps(c.shape);
    EXPECT_EQ(readSPSColorInfo(unit), c.expected) << c.name;
  }
  // The writer does put emulation prevention bytes into the sets.
  const auto unit = sps({});
  const std::uint8_t prevention[] = {0, 0, 3};
  EXPECT_NE(std::search(unit.begin(), unit.end(), std::begin(prevention), std::end(prevention)), unit.end());
}

// An hvcC record with the given arrays of NAL units.
std::vector<std::uint8_t> record(const std::vector<std::vector<std::vector<std::uint8_t>>>& arrays) {
  std::vector<std::uint8_t> out{1, 0x01, 0x60, 0, 0,    0,    0x90, 0,    0, 0, 0,
                                0, 93,   0xF0, 0, 0xFC, 0xFD, 0xF8, 0xF8, 0, 0, 0x0F};
  out.push_back(std::uint8_t(arrays.size()));
  for (const auto& units : arrays) {
    out.push_back(units.empty() || units[0].empty() ? 0 : std::uint8_t(0x80 | (units[0][0] >> 1)));
    out.push_back(std::uint8_t(units.size() >> 8)), out.push_back(std::uint8_t(units.size()));
    for (const auto& unit : units) {
      out.push_back(std::uint8_t(unit.size() >> 8)), out.push_back(std::uint8_t(unit.size()));
      out.insert(out.end(), unit.begin(), unit.end());
    }
  }
  return out;
}

std::vector<std::uint8_t> fromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(HEVCColorInfo, TheFirstSetOfTheRecordThatDeclaresAColourIsTaken) {
  const std::vector<std::uint8_t> vps{0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF};
  const std::vector<std::uint8_t> pps{0x44, 0x01, 0xC1, 0x72, 0xB4};
  const auto silent = sps({.signalType = false});
  const auto bt601 = sps({.fullRange = true, .colour = Colour{6, 6, 6}});
  const auto bt709 = sps({});
  const HEVCColorInfo first{6, 6, 6, true};
  EXPECT_EQ(parseHEVCColorInfo(record({{vps}, {silent, bt601}, {pps}})), first);
  EXPECT_EQ(parseHEVCColorInfo(record({{vps}, {silent}, {pps}, {bt601, bt709}})), first);
  EXPECT_EQ(parseHEVCColorInfo(record({{bt709}, {bt601}})), (HEVCColorInfo{1, 1, 1, false}));
  EXPECT_EQ(parseHEVCColorInfo(record({{vps}, {silent}, {pps}})), std::nullopt);
  EXPECT_EQ(parseHEVCColorInfo(record({})), std::nullopt);

  // Records that end early: an SPS read before the end still counts.
  const auto whole = record({{vps}, {bt601}});
  EXPECT_EQ(parseHEVCColorInfo(std::span(whole).first(whole.size() - 1)), std::nullopt);
  EXPECT_EQ(parseHEVCColorInfo(std::span(whole).first(22)), std::nullopt);
  auto moreArrays = record({{bt601}});
  moreArrays[22] = 9;
  EXPECT_EQ(parseHEVCColorInfo(moreArrays), first);
  auto moreUnits = record({{silent}});
  moreUnits[25] = 0xFF;
  EXPECT_EQ(parseHEVCColorInfo(moreUnits), std::nullopt);

  // Records of x265 as mp4mux stores them: asked for BT.709 in full range,
  // left to the colours of its input (BT.601 for a small picture), and
  // asked for unspecified colours.
  const std::string head =
      "0101600000009000000000003ff000fcfdf8f800000f03200001001840010c01ffff01600000030090000003000003003f959409"
      "210001002f42010101600000030090000003000003003fa0208105965654a4c2fff0001000";
  const std::string tail = "80000003008000000f0422000100064401c073c089";
  const struct {
    const char* vui;
    HEVCColorInfo expected;
  } encoded[] = {
      {"16e0202020", {1, 1, 1, true}},
      {"16a0c0c0c0", {6, 6, 6, false}},
      {"16a0404040", {2, 2, 2, false}},
  };
  for (const auto& e : encoded) EXPECT_EQ(parseHEVCColorInfo(fromHex(head + e.vui + tail)), e.expected) << e.vui;
}

// --- the colour of a demuxed H.265 track ------------------------------------

TEST(HEVCColorInfo, TheCodesAnH265StreamGivesOutweighItsColrBoxUnlessThatIsHDR) {
  using hevc_file::Colr;
  using hevc_file::TrackColour;
  const auto bt709Full = record({{sps({.fullRange = true})}});
  const auto pqLimited = record({{sps({.colour = Colour{9, 16, 9}})}});
  const auto rangeOnly = record({{sps({.fullRange = true, .colour = std::nullopt})}});
  const auto someCodes = record({{sps({.colour = Colour{1, 2, 2}})}});
  const auto silent = record({{sps({.signalType = false})}});
  const struct {
    const char* name;
    std::vector<std::uint8_t> configuration;
    std::optional<Colr> colr;
    TrackColour expected;
  } cases[] = {
      {"no colr", bt709Full, std::nullopt, {1, 1, 1, true, false}},
      {"a colr of BT.601", bt709Full, Colr{6, 6, 6, false}, {1, 1, 1, true, false}},
      {"an HDR colr", bt709Full, Colr{9, 16, 9, false}, {9, 16, 9, false, true}},
      {"an HDR stream", pqLimited, Colr{1, 1, 1, true}, {9, 16, 9, false, true}},
      // Codes the stream leaves unspecified keep the box's.
      {"a stream of range only", rangeOnly, Colr{6, 6, 6, false}, {6, 6, 6, true, false}},
      {"a stream of range only, no colr", rangeOnly, std::nullopt, {0, 0, 0, true, false}},
      {"a stream of some codes", someCodes, Colr{6, 6, 6, true}, {1, 6, 6, false, false}},
      {"a stream without signal type", silent, Colr{6, 6, 6, true}, {6, 6, 6, true, false}},
      {"neither", silent, std::nullopt, {0, 0, 0, false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hevc_file::demuxedColour(hevc_file::hevcTrackFile(c.configuration, c.colr)), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace hevc_color_test
}  // namespace qor::media
