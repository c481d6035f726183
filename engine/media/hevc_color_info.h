// The colour description that an H.265 stream declares in the video
// usability information (VUI) of its sequence parameter sets: colour
// primaries, transfer characteristics and matrix coefficients (the codes of
// ISO/IEC 23091-2) and the full-range flag. The reader walks an SPS of the
// base layer as far as the VUI's video signal type and stops there; every
// count and size it meets is checked against the stream's own limits, and a
// set that breaks one, or ends early, declares nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qor::media {

struct HEVCColorInfo {
  // 2, "unspecified", where the VUI gives a video signal type without a
  // colour description.
  std::uint16_t colorPrimaries = 2;
  std::uint16_t transferCharacteristics = 2;
  std::uint16_t matrixCoefficients = 2;
  bool fullRange = false;

  bool operator==(const HEVCColorInfo&) const = default;
};

// One SPS NAL unit, its two-byte header included: the colour of its VUI
// when the VUI carries a video signal type; nothing for other NAL units,
// SPSs of other layers, SPSs without one and malformed ones.
std::optional<HEVCColorInfo> readSPSColorInfo(std::span<const std::uint8_t> nalUnit);

// An HEVC decoder configuration record (the payload of an hvcC box): the
// colour of the first SPS of its NAL unit arrays, in their order, that
// declares one. A record that ends inside an array ends the walk.
std::optional<HEVCColorInfo> parseHEVCColorInfo(std::span<const std::uint8_t> configurationRecord);

}  // namespace qor::media
