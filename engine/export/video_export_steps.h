// The state of the video export in progress and its steps. Each step runs
// in an update pass from the command queue: it moves the encoders' output
// into the file, then draws, reads back and encodes the next frame with its
// slice of the mixed sound, and once every frame is in, waits for both
// encoders to reach the end of their streams and closes the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/export/video_encode_service.h"

namespace qor::codec {
class AacEncoderPipeline;
class H264EncoderPipeline;
}  // namespace qor::codec
namespace qor::media {
class Mp4Muxer;
}
namespace qor::exports {
class VideoChunkInterleaver;
}

namespace qor::encode {

// Frames drawn ahead of the video encoder's output at most.
inline constexpr std::int32_t kVideoFramesInFlight = 5;

struct VideoExport {
  VideoExport();
  ~VideoExport();

  bool running = false;
  // Bumped by every end, so that a step queued by an earlier export does
  // nothing.
  std::uint64_t generation = 0;
  ecs::Entity page = ecs::nullEntity;
  ecs::Entity scene = ecs::nullEntity;
  VideoEncodeOptions options;
  VideoFrameSpan span;
  VideoProgress progress;
  VideoDone done;
  std::int32_t currentFrame = 0;
  std::int32_t encodedFrames = 0;  // video samples in the file
  // Access units the video encoder has delivered, written or waiting for
  // their turn: the frames in flight are counted against these, so that an
  // audio encoder's delay never holds back the frames it waits for.
  std::int32_t accessUnits = 0;
  std::uint32_t width = 0;  // even
  std::uint32_t height = 0;
  std::uint32_t previousRenderMode = 0;
  double previousTime = 0.0;
  // A scene load or a new scene replaced the page's scene: the next step
  // ends the export, and the page id (which may name a page of the new
  // scene) is not touched again.
  bool replaced = false;
  bool mixed = false;
  std::optional<Error> mixFailure;
  // The page's sound over the span, 48000 Hz stereo; empty for silence.
  std::vector<float> pcm;
  std::vector<float> slice;
  std::vector<std::uint8_t> frame;
  std::unique_ptr<codec::H264EncoderPipeline> video;
  std::unique_ptr<codec::AacEncoderPipeline> audio;
  std::unique_ptr<media::Mp4Muxer> muxer;
  std::unique_ptr<exports::VideoChunkInterleaver> interleaver;
  bool finishing = false;
  bool videoEnded = false;
  bool audioEnded = false;
};

struct VideoExportSteps {
  // What the mix of the span would refuse (checkPageMix), before the export
  // starts; nothing when no sound is mixed.
  static std::optional<Error> checkMix(core::ServiceRegistry& services, const VideoFrameSpan& span);
  static void mix(VideoEncodeService& service, core::ServiceRegistry& services);
  static void step(VideoEncodeService& service, core::ServiceRegistry& services, std::uint64_t generation);
  static void queue(VideoEncodeService& service, core::ServiceRegistry& services);
  static void deliver(VideoEncodeService& service, core::ServiceRegistry& services, Result<types::Data> result);

 private:
  static bool drain(VideoExport& state, core::ServiceRegistry& services, VideoEncodeService& service);
  static bool renderFrame(VideoExport& state, core::ServiceRegistry& services, VideoEncodeService& service);
  static Result<void> startEncoders(VideoExport& state, std::uint32_t width, std::uint32_t height);
  static Result<void> submitFrame(VideoExport& state, const types::Data& pixels, std::uint32_t width,
                                  std::uint32_t height);
  static void complete(VideoEncodeService& service, core::ServiceRegistry& services);
};

}  // namespace qor::encode
