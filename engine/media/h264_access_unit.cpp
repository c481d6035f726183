/*
 * Splits a byte stream at its start codes and rebuilds it as length-prefixed units. One scan finds
 * both where a unit begins and where the code before it began, so each search also ends the
 * previous unit. Parameter sets are set aside during the loop, for avcConfigurationRecord to pack
 * into the track's header.
 */
#include "engine/media/h264_access_unit.h"

namespace qor::media {

namespace {

// The offset just after the next start code at or after `from`, or the size.
std::size_t nextStart(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t& codeAt) {
  // For 00 00 00 01 65 the match is at 1, the zero before it moves codeAt to 0, and 4 is returned.
  for (std::size_t i = from; i + 2 < bytes.size(); ++i) {
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) {
      codeAt = (i > from && bytes[i - 1] == 0) ? i - 1 : i;
      return i + 3;
    }
  }
  // Without another code, the caller's last unit runs to the end of the data.
  codeAt = bytes.size();
  return bytes.size();
}

// The length is big-endian: 258 bytes gives 00 00 01 02.
void appendLengthPrefixed(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> nal) {
  const auto size = std::uint32_t(nal.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(size >> shift));
  out.insert(out.end(), nal.begin(), nal.end());
}

}  // namespace

H264Sample h264SampleFromAnnexB(std::span<const std::uint8_t> accessUnit) {
  H264Sample sample;
  sample.data.reserve(accessUnit.size() + 16);
  std::size_t codeAt = 0;
  std::size_t start = nextStart(accessUnit, 0, codeAt);
  while (start < accessUnit.size()) {
    std::size_t nextCode = 0;
    const std::size_t next = nextStart(accessUnit, start, nextCode);
    std::size_t end = nextCode;
    while (end > start && accessUnit[end - 1] == 0) --end;  // trailing zero bytes
    const auto nal = accessUnit.subspan(start, end - start);
    // Advanced before the skips below, so each `continue` still makes progress.
    start = next;
    if (nal.empty()) continue;
    // The low five bits hold the type: 0x65 gives 5, an IDR slice.
    const std::uint8_t type = nal[0] & 0x1F;
    if (type == 7) {
      if (sample.sequenceParameters.empty()) sample.sequenceParameters.assign(nal.begin(), nal.end());
      continue;
    }
    if (type == 8) {
      if (sample.pictureParameters.empty()) sample.pictureParameters.assign(nal.begin(), nal.end());
      continue;
    }
    if (type == 9) continue;
    if (type == 5) sample.keyFrame = true;
    appendLengthPrefixed(sample.data, nal);
  }
  return sample;
}

std::vector<std::uint8_t> avcConfigurationRecord(std::span<const std::uint8_t> sps, std::span<const std::uint8_t> pps) {
  if (sps.size() < 4 || sps.size() > 0xFFFF || pps.size() > 0xFFFF) return {};
  // 0xFF declares 4-byte lengths, matching appendLengthPrefixed; 0xE1 announces one SPS. Sizes are
  // capped above because they are written in 16 bits.
  std::vector<std::uint8_t> record = {1, sps[1], sps[2], sps[3], 0xFF, 0xE1};
  record.push_back(std::uint8_t(sps.size() >> 8));
  record.push_back(std::uint8_t(sps.size()));
  record.insert(record.end(), sps.begin(), sps.end());
  record.push_back(1);
  record.push_back(std::uint8_t(pps.size() >> 8));
  record.push_back(std::uint8_t(pps.size()));
  record.insert(record.end(), pps.begin(), pps.end());
  return record;
}

}  // namespace qor::media
