// What H.264 allows and what the H.264 encoders of the codec element sets
// take: the profile and level numbers the standard defines, the largest
// frame, macroblock rate and bit rate its highest level (6.2) describes, and
// the frame sizes and bit rates each encoder element encodes (found by
// encoding with each through GStreamer: openh264 refuses sides below 16
// pixels, frames of more than 36864 macroblocks, bit rates above
// 288000000 bit/s, all three its level 5.2, and less than one bit per frame;
// x264 refuses sides above 16384).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::codec {

// The profile_idc values of H.264 (Baseline 66, Main 77, Extended 88, High
// 100, High 10 110, High 4:2:2 122, High 4:4:4 Predictive 244, CAVLC 4:4:4
// Intra 44).
bool isH264Profile(std::int64_t number);
inline constexpr const char* kH264Profiles = "one of the H.264 profile numbers 44, 66, 77, 88, 100, 110, 122 and 244";
// The level_idc values of H.264: 9 (level 1b), 10 to 13, 20 to 22, 30 to 32,
// 40 to 42, 50 to 52 and 60 to 62 (level 6.2).
bool isH264Level(std::int64_t number);
inline constexpr const char* kH264Levels =
    "one of the H.264 level numbers 9 (1b), 10 to 13, 20 to 22, 30 to 32, 40 to 42, 50 to 52 and 60 to 62";

// Level 6.2, the highest: frame size, macroblocks per second, and the
// longest side a frame of that size may have (sqrt(8 x frame size)
// macroblocks).
inline constexpr std::uint64_t kH264MaxFrameMacroblocks = 139264;
inline constexpr std::uint64_t kH264MaxMacroblocksPerSecond = 16711680;
inline constexpr std::uint32_t kH264MaxSide = 16880;

// Level 6.2's bit rate in the Main profile, bits per second.
inline constexpr std::int64_t kH264MaxBitrate = 800000000;

// Frames of 16 x 16 pixel macroblocks (partial ones count whole).
std::uint64_t h264Macroblocks(std::uint32_t width, std::uint32_t height);

struct H264FrameLimits {
  std::uint32_t minSide = 2;
  std::uint32_t maxSide = kH264MaxSide;
  std::uint64_t maxMacroblocks = kH264MaxFrameMacroblocks;
};

// The frames the encoder element `factory` takes, within what H.264 allows;
// an element not known here gets H.264's own limits.
H264FrameLimits h264EncoderFrameLimits(std::string_view factory);
// The bit rates, in bits per second, the encoder element `factory` takes
// at `framerate` frames per second: from a floor of 1000 (the unit some
// encoders count in) to H.264's largest, narrower where the element is
// known to take less.
struct H264BitrateRange {
  std::int64_t min = 1000;
  std::int64_t max = kH264MaxBitrate;
};
H264BitrateRange h264EncoderBitrates(std::string_view factory, double framerate);

// The factory of the H.264 encoder of the chosen codec element set (empty
// when none can be chosen).
std::string chosenH264Encoder();
// The limits as a message reads them ("sides of 16 to 16880 pixels and at
// most 36864 macroblocks of 16 x 16 pixels, such as 4096 x 2304").
std::string describeFrameLimits(const H264FrameLimits& limits);
// Whether a frame of width x height pixels lies within the limits.
bool fitsFrameLimits(const H264FrameLimits& limits, std::uint32_t width, std::uint32_t height);

}  // namespace qor::codec
