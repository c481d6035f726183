/*
 * Refuses a video export whose frame rate, profile, level, bit rates or frame size cannot be
 * encoded, with an error that carries the offending value and what would be accepted. The checks
 * fall into two entry points: one needs only the options and the settings, the other brings the
 * scene up to date and measures the page. Both stop at the first failure, and neither keeps state
 * between calls. The encoder names are asked for again in each call, so the limits belong to the
 * encoder chosen at that moment.
 */
#include "engine/export/video_export_checks.h"

#include <algorithm>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "engine/entities/scene_passes.h"
#include "engine/export/export_area.h"
#include "engine/export/raster_export.h"
#include "engine/media/aac_limits.h"
#include "engine/media/h264_limits.h"

namespace qor::encode {

namespace {

// What the file can time: every frame at least one tick of the 90 kHz video
// clock and one sample of the 48 kHz sound, at most 2^32 - 1 ticks.
constexpr double kFileMaxFramerate = 48000.0;
// One frame at this rate lasts 2^32 - 1 ticks, about 47,722 seconds or 13 hours; a slower rate
// would need a frame duration beyond 32 bits.
constexpr double kFileMinFramerate = 90000.0 / double(std::numeric_limits<std::uint32_t>::max());
Error outOfRange(const char* option, const std::string& value, const std::string& range) {
  return Error(ErrorId::ENCODE_VIDEO_OPTION_OUT_OF_RANGE, {{"option", std::string(option)}, {"value", value},
                                                           {"range", range}});
}

Result<void> checkFramerate(float framerate, const settings::VideoExportSettings& limits) {
  const double rate = double(framerate);
  // A setting of zero or below counts as not set, which leaves the file's own limit on that side.
  const bool ownMin = limits.minFramerate > 0.0f;
  const bool ownMax = limits.maxFramerate > 0.0f;
  // The settings can only narrow what the file can time: a maximum of 60 gives 60, while one of
  // 100000 still gives 48000. A minimum set above the maximum refuses every rate.
  const double lowest = ownMin ? std::max(double(limits.minFramerate), kFileMinFramerate) : kFileMinFramerate;
  const double highest = ownMax ? std::min(double(limits.maxFramerate), kFileMaxFramerate) : kFileMaxFramerate;
  // Written as a test for acceptance, so that NaN, which fails both comparisons, ends in the
  // error.
  if (rate >= lowest && rate <= highest) return {};
  std::string range = fmt::format("from {} to {} frames per second", lowest, highest);
  if (ownMin || ownMax) range += " (the settings videoExport/minFramerate and videoExport/maxFramerate)";
  return outOfRange("framerate", fmt::format("{}", framerate), range);
}

// Each bit rate against what the encoder that will run takes.
Result<void> checkBitrates(const VideoEncodeOptions& options) {
  const std::string h264 = codec::chosenH264Encoder();
  const codec::H264BitrateRange video = codec::h264EncoderBitrates(h264, double(options.framerate));
  if (options.videoBitrate != 0 && (options.videoBitrate < video.min || options.videoBitrate > video.max)) {
    return outOfRange("videoBitrate", fmt::format("{}", options.videoBitrate),
                      fmt::format("0 (chosen from the frame size) or {} to {} bits per second, what the H.264 "
                                  "encoder {} takes",
                                  video.min, video.max, h264));
  }
  const std::string aac = codec::chosenAacEncoder();
  const codec::AacBitrateRange audio = codec::aacEncoderBitrates(aac, kVideoExportSampleRate, kVideoExportChannels);
  // Zero and negative values skip the range, because startEncoders replaces them with 128000.
  if (options.audioBitrate > 0 && (options.audioBitrate < audio.min || options.audioBitrate > audio.max)) {
    return outOfRange("audioBitrate", fmt::format("{}", options.audioBitrate),
                      fmt::format("0 or less (128000) or {} to {} bits per second, what the AAC encoder {} takes",
                                  audio.min, audio.max, aac));
  }
  return {};
}

}  // namespace

Result<void> checkVideoExportOptions(const VideoEncodeOptions& options, const settings::VideoExportSettings& limits) {
  // The frame rate goes first because checkBitrates passes it on when it asks for the video
  // encoder's range.
  QOR_TRY_VOID(checkFramerate(options.framerate, limits));
  // Only codec 0 puts these numbers into its codec string, each cast to one byte and written as
  // two hex digits: profile 77 and level 40 give avc1.4D0028. A number above 255 would wrap in
  // that cast and name another profile or level.
  if (options.videoCodec == 0) {
    if (!codec::isH264Profile(options.h264Profile)) {
      return outOfRange("h264Profile", fmt::format("{}", options.h264Profile), codec::kH264Profiles);
    }
    if (!codec::isH264Level(options.h264Level)) {
      return outOfRange("h264Level", fmt::format("{}", options.h264Level), codec::kH264Levels);
    }
  }
  QOR_TRY_VOID(checkBitrates(options));
  return {};
}

Result<VideoFrameSize> checkVideoExportSize(core::ServiceRegistry& services, ecs::Entity page, ecs::Entity scene,
                                            const VideoEncodeOptions& options) {
  QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, true));
  QOR_TRY(const exports::ExportArea area,
          exports::measureExportArea(services, fresh, page, scene, types::MimeType::OctetStream, options.area,
                                     exports::rasterSideLimit(services)));
  // Clearing the lowest bit turns 1081 into 1080 and leaves 1080 alone. renderFrame rounds the
  // drawn frame the same way before it starts the encoders, so both places must change together or
  // the encoders get a size that was not checked here.
  const VideoFrameSize size{std::uint32_t(area.width) & ~1u, std::uint32_t(area.height) & ~1u};
  const std::string name = codec::chosenH264Encoder();
  const codec::H264FrameLimits limits = codec::h264EncoderFrameLimits(name);
  if (!codec::fitsFrameLimits(limits, size.width, size.height)) {
    // A side too short is less than the encoder takes, unless the frame is
    // also too large.
    const bool large = std::max(size.width, size.height) > limits.maxSide ||
                       codec::h264Macroblocks(size.width, size.height) > limits.maxMacroblocks;
    return Error(ErrorId::ENCODE_VIDEO_SIZE_UNSUPPORTED, {{"width", std::int64_t(size.width)},
                                                          {"height", std::int64_t(size.height)},
                                                          {"comparison", std::string(large ? "more" : "less")},
                                                          {"encoder", name},
                                                          {"limit", codec::describeFrameLimits(limits)}});
  }
  // The highest rate falls as the frame grows: twice the macroblocks allow half the frames per
  // second. Dividing as doubles keeps the fraction, so a rate just under the limit is not refused.
  const double macroblocks = double(codec::h264Macroblocks(size.width, size.height));
  const double highest = double(codec::kH264MaxMacroblocksPerSecond) / macroblocks;
  if (double(options.framerate) > highest) {
    return outOfRange("framerate", fmt::format("{}", options.framerate),
                      fmt::format("at most {:.2f} frames per second for {} x {} pixels (H.264 carries at most {} "
                                  "macroblocks per second)",
                                  highest, size.width, size.height, codec::kH264MaxMacroblocksPerSecond));
  }
  return size;
}

}  // namespace qor::encode
