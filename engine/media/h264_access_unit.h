// An H.264 access unit in the Annex B byte-stream form (NAL units after
// start codes of three or four bytes) turned into an MP4 sample: each NAL
// unit behind its 4-byte length, the parameter sets and delimiters taken
// out (they belong in the track's avcC).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qor::media {

struct H264Sample {
  std::vector<std::uint8_t> data;               // length-prefixed NAL units
  std::vector<std::uint8_t> sequenceParameters;  // the first SPS of the unit, if any
  std::vector<std::uint8_t> pictureParameters;   // the first PPS of the unit, if any
  bool keyFrame = false;                         // holds an IDR slice
};

H264Sample h264SampleFromAnnexB(std::span<const std::uint8_t> accessUnit);

// The avcC record of one SPS and one PPS; empty when the SPS is shorter
// than its first four bytes.
std::vector<std::uint8_t> avcConfigurationRecord(std::span<const std::uint8_t> sps, std::span<const std::uint8_t> pps);

}  // namespace qor::media
