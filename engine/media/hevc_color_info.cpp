#include "engine/media/hevc_color_info.h"

#include <algorithm>
#include <vector>

#include "engine/media/bit_reader.h"

namespace qor::media {

namespace {

constexpr std::uint8_t kSequenceParameterSet = 33;
// Limits of the stream's syntax: sub-layers, parameter set ids, bit depths,
// picture order count bits, short-term sets and their pictures (the
// decoded picture buffer holds at most 16), long-term pictures, POC deltas.
constexpr std::uint32_t kMaxSubLayersMinus1 = 6;
constexpr std::uint32_t kMaxSequenceParameterSetId = 15;
constexpr std::uint32_t kMaxBitDepthMinus8 = 8;
constexpr std::uint32_t kMaxPocLsbBitsMinus4 = 12;
constexpr std::uint32_t kMaxShortTermSets = 64;
constexpr std::size_t kMaxSetPictures = 16;
constexpr std::uint32_t kMaxLongTermPictures = 32;
constexpr std::uint32_t kMaxPocDeltaMinus1 = 32767;

// The payload of a NAL unit without its emulation prevention bytes (the
// 0x03 after two zero bytes).
std::vector<std::uint8_t> rawPayload(std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> out;
  out.reserve(payload.size());
  int zeros = 0;
  for (const std::uint8_t byte : payload) {
    if (zeros >= 2 && byte == 3) {
      zeros = 0;
      continue;
    }
    out.push_back(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  return out;
}

// profile_tier_level with its general profile present.
void skipProfileTierLevel(BitReader& bits, std::uint32_t maxSubLayersMinus1) {
  bits.skip(88 + 8);  // the general profile and general_level_idc
  bool profile[kMaxSubLayersMinus1] = {};
  bool level[kMaxSubLayersMinus1] = {};
  for (std::uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
    profile[i] = bits.flag();
    level[i] = bits.flag();
  }
  if (maxSubLayersMinus1 > 0) bits.skip(2 * (8 - maxSubLayersMinus1));
  for (std::uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
    if (profile[i]) bits.skip(88);
    if (level[i]) bits.skip(8);
  }
}

void skipScalingListData(BitReader& bits) {
  for (int sizeId = 0; sizeId < 4 && bits.ok(); ++sizeId) {
    for (int matrixId = 0; matrixId < 6 && bits.ok(); matrixId += sizeId == 3 ? 3 : 1) {
      if (!bits.flag()) {
        bits.readUE();  // scaling_list_pred_matrix_id_delta
        continue;
      }
      if (sizeId > 1) bits.readSE();  // scaling_list_dc_coef_minus8
      const int coefficients = std::min(64, 1 << (4 + (sizeId << 1)));
      for (int i = 0; i < coefficients && bits.ok(); ++i) bits.readSE();
    }
  }
}

// The picture order count deltas of one short-term reference picture set:
// the earlier pictures from the nearest on, then the later ones.
struct ShortTermSet {
  std::vector<std::int64_t> before;
  std::vector<std::int64_t> after;
  std::size_t size() const { return before.size() + after.size(); }
};

// A set predicted from the one before it; which pictures it keeps follows
// the derivation of the picture order counts, since the next set's syntax
// depends on how many there are.
bool readPredictedSet(BitReader& bits, const ShortTermSet& reference, ShortTermSet& set) {
  const bool negative = bits.flag();
  const std::uint32_t magnitudeMinus1 = bits.readUE();
  if (magnitudeMinus1 > kMaxPocDeltaMinus1) return false;
  const std::int64_t delta = (negative ? -1 : 1) * (std::int64_t(magnitudeMinus1) + 1);
  const std::size_t count = reference.size();
  std::vector<bool> use(count + 1);
  for (std::size_t j = 0; j <= count; ++j) {
    const bool usedByCurrent = bits.flag();
    use[j] = usedByCurrent || bits.flag();
  }
  const std::size_t earlier = reference.before.size();
  for (std::size_t j = reference.after.size(); j-- > 0;) {
    const std::int64_t poc = reference.after[j] + delta;
    if (poc < 0 && use[earlier + j]) set.before.push_back(poc);
  }
  if (delta < 0 && use[count]) set.before.push_back(delta);
  for (std::size_t j = 0; j < earlier; ++j) {
    const std::int64_t poc = reference.before[j] + delta;
    if (poc < 0 && use[j]) set.before.push_back(poc);
  }
  for (std::size_t j = earlier; j-- > 0;) {
    const std::int64_t poc = reference.before[j] + delta;
    if (poc > 0 && use[j]) set.after.push_back(poc);
  }
  if (delta > 0 && use[count]) set.after.push_back(delta);
  for (std::size_t j = 0; j < reference.after.size(); ++j) {
    const std::int64_t poc = reference.after[j] + delta;
    if (poc > 0 && use[earlier + j]) set.after.push_back(poc);
  }
  return true;
}

bool readExplicitSet(BitReader& bits, ShortTermSet& set) {
  const std::uint32_t before = bits.readUE();
  const std::uint32_t after = bits.readUE();
  if (before > kMaxSetPictures || after > kMaxSetPictures - before) return false;
  const auto readDeltas = [&bits](std::uint32_t count, std::int64_t sign, std::vector<std::int64_t>& list) {
    std::int64_t poc = 0;
    for (std::uint32_t i = 0; i < count && bits.ok(); ++i) {
      const std::uint32_t deltaMinus1 = bits.readUE();
      if (deltaMinus1 > kMaxPocDeltaMinus1) return false;
      poc += sign * (std::int64_t(deltaMinus1) + 1);
      bits.skip(1);  // used_by_curr_pic flag
      list.push_back(poc);
    }
    return true;
  };
  return readDeltas(before, -1, set.before) && readDeltas(after, 1, set.after);
}

bool skipShortTermSets(BitReader& bits) {
  const std::uint32_t count = bits.readUE();
  if (count > kMaxShortTermSets) return false;
  std::vector<ShortTermSet> sets;
  for (std::uint32_t i = 0; i < count && bits.ok(); ++i) {
    ShortTermSet set;
    const bool predicted = i != 0 && bits.flag();
    if (!(predicted ? readPredictedSet(bits, sets.back(), set) : readExplicitSet(bits, set))) return false;
    if (set.size() > kMaxSetPictures) return false;
    sets.push_back(std::move(set));
  }
  return bits.ok();
}

// From the start of the SPS payload to its short-term sets; the number of
// bits of a picture order count's least significant part, or 0 when the
// set breaks a limit.
std::uint32_t readToShortTermSets(BitReader& bits) {
  bits.skip(4);  // sps_video_parameter_set_id
  const std::uint32_t maxSubLayersMinus1 = bits.read(3);
  if (maxSubLayersMinus1 > kMaxSubLayersMinus1) return 0;
  bits.skip(1);  // sps_temporal_id_nesting_flag
  skipProfileTierLevel(bits, maxSubLayersMinus1);
  if (bits.readUE() > kMaxSequenceParameterSetId) return 0;
  const std::uint32_t chromaFormat = bits.readUE();
  if (chromaFormat > 3) return 0;
  if (chromaFormat == 3) bits.skip(1);  // separate_colour_plane_flag
  bits.readUE();                        // pic_width_in_luma_samples
  bits.readUE();                        // pic_height_in_luma_samples
  if (bits.flag()) {
    for (int i = 0; i < 4; ++i) bits.readUE();  // the conformance window
  }
  const std::uint32_t lumaDepthMinus8 = bits.readUE();
  const std::uint32_t chromaDepthMinus8 = bits.readUE();
  const std::uint32_t pocLsbBitsMinus4 = bits.readUE();
  if (lumaDepthMinus8 > kMaxBitDepthMinus8 || chromaDepthMinus8 > kMaxBitDepthMinus8 ||
      pocLsbBitsMinus4 > kMaxPocLsbBitsMinus4) {
    return 0;
  }
  const bool orderingPerSubLayer = bits.flag();
  for (std::uint32_t i = orderingPerSubLayer ? 0 : maxSubLayersMinus1; i <= maxSubLayersMinus1; ++i) {
    for (int k = 0; k < 3; ++k) bits.readUE();  // decoded picture buffering, reordering, latency
  }
  for (int i = 0; i < 6; ++i) bits.readUE();  // coding and transform block sizes, hierarchy depths
  if (bits.flag() && bits.flag()) skipScalingListData(bits);
  bits.skip(2);  // amp_enabled_flag, sample_adaptive_offset_enabled_flag
  if (bits.flag()) {
    bits.skip(8);  // PCM sample bit depths
    bits.readUE();
    bits.readUE();
    bits.skip(1);  // pcm_loop_filter_disabled_flag
  }
  return bits.ok() ? pocLsbBitsMinus4 + 4 : 0;
}

// From the VUI's start to its video signal type.
std::optional<HEVCColorInfo> readSignalType(BitReader& bits) {
  if (bits.flag() && bits.read(8) == 255) bits.skip(32);  // aspect ratio, an explicit one with its sides
  if (bits.flag()) bits.skip(1);                          // overscan
  if (!bits.flag()) return std::nullopt;                  // video_signal_type_present_flag
  bits.skip(3);                                           // video_format
  HEVCColorInfo info;
  info.fullRange = bits.flag();
  if (bits.flag()) {
    info.colorPrimaries = std::uint16_t(bits.read(8));
    info.transferCharacteristics = std::uint16_t(bits.read(8));
    info.matrixCoefficients = std::uint16_t(bits.read(8));
  }
  if (!bits.ok()) return std::nullopt;
  return info;
}

std::uint32_t bigEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t(bytes[at]) << 8) | bytes[at + 1];
}

}  // namespace

std::optional<HEVCColorInfo> readSPSColorInfo(std::span<const std::uint8_t> nalUnit) {
  if (nalUnit.size() < 3) return std::nullopt;
  const std::uint8_t type = (nalUnit[0] >> 1) & 0x3F;
  const std::uint8_t layer = std::uint8_t(((nalUnit[0] & 1) << 5) | (nalUnit[1] >> 3));
  if (type != kSequenceParameterSet || layer != 0) return std::nullopt;
  const std::vector<std::uint8_t> payload = rawPayload(nalUnit.subspan(2));
  BitReader bits(payload);
  const std::uint32_t pocLsbBits = readToShortTermSets(bits);
  if (pocLsbBits == 0 || !skipShortTermSets(bits)) return std::nullopt;
  if (bits.flag()) {  // long_term_ref_pics_present_flag
    const std::uint32_t count = bits.readUE();
    if (count > kMaxLongTermPictures) return std::nullopt;
    bits.skip(std::size_t(count) * (pocLsbBits + 1));  // each POC's bits and its used_by_curr_pic flag
  }
  bits.skip(2);  // sps_temporal_mvp_enabled_flag, strong_intra_smoothing_enabled_flag
  if (!bits.flag() || !bits.ok()) return std::nullopt;  // vui_parameters_present_flag
  return readSignalType(bits);
}

std::optional<HEVCColorInfo> parseHEVCColorInfo(std::span<const std::uint8_t> record) {
  constexpr std::size_t kArrays = 22;
  if (record.size() <= kArrays) return std::nullopt;
  std::size_t at = kArrays + 1;
  for (int array = 0; array < record[kArrays]; ++array) {
    if (record.size() - at < 3) return std::nullopt;
    const std::uint32_t units = bigEndian16(record, at + 1);
    at += 3;
    for (std::uint32_t unit = 0; unit < units; ++unit) {
      if (record.size() - at < 2) return std::nullopt;
      const std::size_t length = bigEndian16(record, at);
      at += 2;
      if (record.size() - at < length) return std::nullopt;
      if (auto info = readSPSColorInfo(record.subspan(at, length))) return info;
      at += length;
    }
  }
  return std::nullopt;
}

}  // namespace qor::media
