// The video export of a page: an MP4 file in memory with H.264 video at the
// page's export size (rounded down to even sides) and frame rate, and AAC
// audio at 48000 Hz in two channels. The page's sound over the exported span
// is mixed first by the page audio export (silence without an audio context
// or while the application is paused); then every frame is drawn at its
// playback time through the image export's pass, read back as pixels and
// encoded, one frame per update pass and at most five frames ahead of the
// video encoder's output. One video export runs at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/entities/connection_disposable.h"
#include "engine/export/export_job.h"
#include "engine/result/result.h"
#include "engine/types/data.h"
#include "engine/types/mime_type.h"

namespace qor::encode {

struct VideoEncodeOptions {
  float framerate = 30.0f;
  double timeOffset = 0.0;
  double duration = 0.0;  // 0 still gives one frame
  types::MimeType mimeType = types::MimeType::Unknown;
  std::int32_t h264Profile = 77;
  std::int32_t h264Level = 52;
  std::int32_t videoBitrate = 0;  // 0: chosen from the frame size
  std::int32_t audioBitrate = 0;  // 0 or less: 128000
  std::uint8_t videoCodec = 0;    // 0 H.264; 1 H.265, which the encoder refuses
  // The export size rules of the image export (target size, overhang).
  exports::ExportOptions area;
};

// (frames rendered, frames in the file, total frames), on the engine thread.
using VideoProgress = std::function<void(std::int32_t, std::int32_t, std::int32_t)>;
using VideoDone = std::function<void(Result<types::Data>)>;

struct VideoExport;

class VideoEncodeService : public core::Service<VideoEncodeService> {
 public:
  VideoEncodeService();
  ~VideoEncodeService() override;

  // Every outcome reaches `done` exactly once: the refusals before this
  // returns ("ENCODE.VIDEO_MIME_NOT_MP4", "ENCODE.VIDEO_CONCURRENT_ENCODING",
  // "ENCODE.VIDEO_FRAMERATE_INVALID", "ENCODE.VIDEO_DURATION_INVALID", then
  // the option checks of video_export_checks.h, the limits of the sound to
  // mix (checkPageMix) and the frame size check), the file or any later
  // error in a later update pass.
  void encode(core::ServiceRegistry& services, ecs::Entity page, const VideoEncodeOptions& options,
              VideoProgress progress, VideoDone done);
  bool isEncoding() const;
  // Ends the running export, in its next step, when a scene load or a new
  // scene replaces the scene of its page (scene_replacement_watch.h).
  void watchSceneReplacements(core::ServiceRegistry& services);

 private:
  friend struct VideoExportSteps;
  std::unique_ptr<VideoExport> export_;
  entities::ConnectionDisposable sceneReplacements_;
};

// The frames of an export: the first at trunc(timeOffset x rate + 0.5), the
// count trunc(duration x rate + 0.5) and at least 1. The errors above for a
// rate or span that gives no sensible count.
struct VideoFrameSpan {
  std::int32_t startFrame = 0;
  std::int32_t totalFrames = 1;
  double frameDuration = 0.0;
};
Result<VideoFrameSpan> videoFrameSpan(float framerate, double timeOffset, double duration);

}  // namespace qor::encode
