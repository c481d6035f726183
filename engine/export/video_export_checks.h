// The checks a video export passes before it starts, each failure an
// error that names the option: the frame rate against the settings
// "videoExport/minFramerate" and "videoExport/maxFramerate" and what the
// MP4 file can time; the H.264 profile and level numbers; the bit rates
// against what the H.264 and AAC encoders that will run take; and the frame
// the page gives, rounded down to even sides, against what the H.264
// encoder takes.
#pragma once

#include <cstdint>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/export/video_encode_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"

namespace qor::encode {

// The sound of a video export.
inline constexpr std::uint32_t kVideoExportSampleRate = 48000;
inline constexpr std::uint32_t kVideoExportChannels = 2;

// "ENCODE.VIDEO_OPTION_OUT_OF_RANGE". A frame rate that is not positive
// and finite is the caller's to refuse first.
Result<void> checkVideoExportOptions(const VideoEncodeOptions& options, const settings::VideoExportSettings& limits);

// The even frame size the page exports at, after the scene is brought up
// to date: the export area's errors ("ENCODE.BLOCK_SIZE_ZERO",
// "ENCODE.OUTPUT_SIZE_EXCEEDS_MAX"), "ENCODE.VIDEO_SIZE_UNSUPPORTED" for a
// frame the encoder does not take, and "ENCODE.VIDEO_OPTION_OUT_OF_RANGE"
// for a frame rate at which H.264 cannot carry that frame.
struct VideoFrameSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
Result<VideoFrameSize> checkVideoExportSize(core::ServiceRegistry& services, ecs::Entity page, ecs::Entity scene,
                                            const VideoEncodeOptions& options);

}  // namespace qor::encode
