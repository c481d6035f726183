/*
 * Answers whether a profile, level, frame size or bit rate is acceptable, using number checks and
 * per-encoder limits. Limits are looked up by factory name, which chosenH264Encoder supplies, and
 * then passed to the check or the message.
 */
#include "engine/media/h264_limits.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "engine/media/gstreamer_runtime.h"

namespace qor::codec {

bool isH264Profile(std::int64_t number) {
  static constexpr std::array<std::int64_t, 8> kProfiles{44, 66, 77, 88, 100, 110, 122, 244};
  return std::ranges::find(kProfiles, number) != kProfiles.end();
}

bool isH264Level(std::int64_t number) {
  // Accepted first, since the range test below refuses numbers under 10.
  if (number == 9) return true;
  const std::int64_t major = number / 10;
  const std::int64_t minor = number % 10;
  if (number < 10 || major > 6) return false;
  // Level 1 goes to 1.3, the others to x.2.
  return minor <= (major == 1 ? 3 : 2);
}

// Widening before adding 15 prevents a 32-bit wrap. 1920 x 1080 gives 120 x 68 = 8160.
std::uint64_t h264Macroblocks(std::uint32_t width, std::uint32_t height) {
  return ((std::uint64_t(width) + 15) / 16) * ((std::uint64_t(height) + 15) / 16);
}

H264FrameLimits h264EncoderFrameLimits(std::string_view factory) {
  H264FrameLimits limits;
  if (factory == "openh264enc") {
    limits.minSide = 16;
    limits.maxMacroblocks = 36864;
  } else if (factory == "x264enc") {
    limits.maxSide = 16384;
  }
  return limits;
}

H264BitrateRange h264EncoderBitrates(std::string_view factory, double framerate) {
  H264BitrateRange range;
  if (factory == "openh264enc") {
    // Level 5.2's 240000 units of 1200 bits per second; and a bit per frame.
    range.max = 288000000;
    // The per-frame floor takes over above 1000 frames per second: 2000.5 gives 2001.
    range.min = std::max(range.min, std::int64_t(std::ceil(framerate)));
  }
  return range;
}

// Reads the frozen element choice without starting GStreamer.
std::string chosenH264Encoder() {
  const char* encoder = getCodecElementSet().set.h264Encoder;
  return encoder != nullptr ? encoder : "";
}

// Rounding down keeps the example within the limit: 36864 gives 144 rows and 256 columns, hence
// 4096 x 2304.
std::string describeFrameLimits(const H264FrameLimits& limits) {
  // The widest 16:9 frame within the macroblocks, as an example.
  const double rows = std::floor(std::sqrt(double(limits.maxMacroblocks) * 9.0 / 16.0));
  const auto height = std::uint32_t(rows) * 16;
  const auto width = std::uint32_t(std::floor(double(limits.maxMacroblocks) / rows)) * 16;
  return fmt::format("sides of {} to {} pixels and at most {} macroblocks of 16 x 16 pixels, such as {} x {}",
                     limits.minSide, limits.maxSide, limits.maxMacroblocks, width, height);
}

// Side limits alone are not enough: 16880 x 16880 passes them but needs 1113025 macroblocks.
bool fitsFrameLimits(const H264FrameLimits& limits, std::uint32_t width, std::uint32_t height) {
  return std::min(width, height) >= limits.minSide && std::max(width, height) <= limits.maxSide &&
         h264Macroblocks(width, height) <= limits.maxMacroblocks;
}

}  // namespace qor::codec
