/*
 * Starts video exports and holds the state of the current one. A request passes a chain of
 * refusals, each reported through its callback, before a fresh state object takes the place of the
 * last and control goes to VideoExportSteps, beginning with the sound. The state object exists
 * from construction on, so its running flag can be read at any time.
 */
#include "engine/export/video_encode_service.h"

#include <cmath>
#include <limits>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/entities/entities_service.h"
#include "engine/export/render_mode.h"
#include "engine/export/scene_replacement_watch.h"
#include "engine/export/video_export_checks.h"
#include "engine/export/video_export_steps.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/settings/settings_access.h"

namespace qor::encode {

// Turns seconds into whole frames: at 30 fps an offset of 1 s and a duration of 2.5 s give start
// frame 30 and 75 frames.
Result<VideoFrameSpan> videoFrameSpan(float framerate, double timeOffset, double duration) {
  if (!(framerate > 0.0f) || !std::isfinite(framerate)) return Error(ErrorId::ENCODE_VIDEO_FRAMERATE_INVALID);
  const double rate = double(framerate);
  // The frame nearest the offset, before the page's start too (a truncation
  // took -12 + 0.5 frames to frame -11).
  const double first = std::floor(timeOffset * rate + 0.5);
  const double count = std::trunc(duration * rate + 0.5);
  constexpr double kLimit = double(std::numeric_limits<std::int32_t>::max());
  // The sum is bounded as well, so that start frame plus frame count still fits 32 bits. At least
  // one frame is counted in it, because an empty duration still yields one.
  if (!std::isfinite(first) || !std::isfinite(count) || std::abs(first) > kLimit || count > kLimit ||
      first + std::max(count, 1.0) > kLimit) {
    return Error(ErrorId::ENCODE_VIDEO_DURATION_INVALID);
  }
  VideoFrameSpan span;
  span.startFrame = std::int32_t(first);
  // Zero and negative counts end up here as a single frame.
  span.totalFrames = count < 2.0 ? 1 : std::int32_t(count);
  span.frameDuration = 1.0 / rate;
  return span;
}

VideoEncodeService::VideoEncodeService() : export_(std::make_unique<VideoExport>()) {}
// Defined here because the header only declares VideoExport, and the unique_ptr needs the complete
// type to delete it.
VideoEncodeService::~VideoEncodeService() = default;

bool VideoEncodeService::isEncoding() const { return export_->running; }

void VideoEncodeService::watchSceneReplacements(core::ServiceRegistry& services) {
  // The callback looks up export_ when it runs, so it marks whichever export is current then, and
  // it only sets a flag.
  sceneReplacements_ = exports::watchSceneReplacements(services, [this] {
    if (export_->running) export_->replaced = true;
  });
}

void VideoEncodeService::encode(core::ServiceRegistry& services, ecs::Entity page, const VideoEncodeOptions& options,
                                VideoProgress progress, VideoDone done) {
  if (options.mimeType != types::MimeType::VideoMp4) return done(Error(ErrorId::ENCODE_VIDEO_MIME_NOT_MP4));
  // Must come before export_ is replaced below, which would destroy the state of the running
  // export.
  if (export_->running) return done(Error(ErrorId::ENCODE_VIDEO_CONCURRENT_ENCODING));
  auto span = videoFrameSpan(options.framerate, options.timeOffset, options.duration);
  if (!span.hasValue()) return done(span.error());
  auto& entities = services.get<entities::SceneEntitiesService>();
  const settings::QORSettings& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  if (auto checked = checkVideoExportOptions(options, settings.videoExport); !checked.hasValue()) {
    return done(checked.error());
  }
  if (auto refused = VideoExportSteps::checkMix(services, span.value())) return done(std::move(*refused));
  const ecs::Entity scene = designblocks::DesignBlockUtils::getSceneOfBlock(entities, page);
  if (auto size = checkVideoExportSize(services, page, scene, options); !size.hasValue()) return done(size.error());
  // The generation is carried over to the new state; everything else starts from its defaults.
  const std::uint64_t generation = export_->generation;
  export_ = std::make_unique<VideoExport>();
  VideoExport& state = *export_;
  state.generation = generation;
  state.running = true;
  state.page = page;
  state.scene = scene;
  state.options = options;
  state.span = span.value();
  state.progress = std::move(progress);
  state.done = std::move(done);
  // The playback time and the render mode are noted before the export changes them; the mode is
  // switched just below.
  if (const auto* time = entities.registry.tryGet<designblocks::PlaybackTime>(page)) state.previousTime = time->value;
  state.previousRenderMode = exports::renderMode(services);
  exports::setRenderMode(services, 1);
  // The running flag is already set here, so a call to encode from within this callback is refused
  // as concurrent.
  if (state.progress) state.progress(0, 0, state.span.totalFrames);
  VideoExportSteps::mix(*this, services);
}

}  // namespace qor::encode
