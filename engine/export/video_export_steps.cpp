#include "engine/export/video_export_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>

#include <fmt/format.h>

#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/playback/audio_playback.h"
#include "engine/entities/entities_service.h"
#include "engine/export/audio_encode_service.h"
#include "engine/export/export_job.h"
#include "engine/export/export_pass.h"
#include "engine/export/render_mode.h"
#include "engine/export/scene_replacement_watch.h"
#include "engine/export/timed_draw.h"
#include "engine/export/video_chunk_interleaver.h"
#include "engine/export/video_export_checks.h"
#include "engine/export/wav_file.h"
#include "engine/media/audio_encoder.h"
#include "engine/media/mp4_muxer.h"
#include "engine/media/video_encoder.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/tracking/tracking_service.h"

namespace qor::encode {

namespace {

// The first sample frame of audio that goes with video frame `frame`: the
// one nearest its time, so that a frame whose span is no whole number of
// samples (1601.6 at 29.97 fps) takes the samples around it in turn, and
// the sound track ends with the last frame rather than 0.4 samples a frame
// beyond it.
std::size_t firstAudioFrameOf(const VideoExport& state, std::int64_t frame) {
  return std::size_t(std::llround(double(kVideoExportSampleRate) * double(frame) * state.span.frameDuration));
}

// The page audio export that mixes the sound, none without an audio
// context or while the application is paused.
AudioEncodeService* mixer(core::ServiceRegistry& services) {
  auto* audio = services.getService<AudioEncodeService>();
  return audio != nullptr && editor::activeAudioContext(services) != nullptr ? audio : nullptr;
}

double mixedSeconds(const VideoFrameSpan& span) { return double(span.totalFrames) * span.frameDuration; }

Error blockError(Error error) {
  if (!error.contains(ErrorId::ENCODE_CANCELLED_BY_BLOCK_ERROR)) return error;
  // The pass names the block and its reasons; a video export says so in its own words.
  const auto& params = error.entries().front().info.params;
  return Error(ErrorId::ENCODE_VIDEO_BLOCK_HAS_ERROR, params);
}

}  // namespace

VideoExport::VideoExport() = default;
VideoExport::~VideoExport() = default;

void VideoExportSteps::queue(VideoEncodeService& service, core::ServiceRegistry& services) {
  const std::uint64_t generation = service.export_->generation;
  services.get<commands::CommandQueue>().defer(
      commands::ExecuteFunction{[&service, &services, generation] { step(service, services, generation); }},
      services.get<entities::MainEntitiesService>());
}

void VideoExportSteps::deliver(VideoEncodeService& service, core::ServiceRegistry& services,
                               Result<types::Data> result) {
  VideoExport& state = *service.export_;
  state.running = false;
  ++state.generation;
  state.video.reset();
  state.audio.reset();
  state.interleaver.reset();
  state.muxer.reset();
  state.pcm = {};
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (!state.replaced && registry.valid(state.page) && registry.allOf<designblocks::PlaybackTime>(state.page)) {
    registry.patch<designblocks::PlaybackTime>(state.page, [&](auto& t) { t.value = state.previousTime; });
  }
  exports::setRenderMode(services, state.previousRenderMode);
  VideoDone done = std::move(state.done);
  state.progress = nullptr;
  if (done) done(std::move(result));
}

std::optional<Error> VideoExportSteps::checkMix(core::ServiceRegistry& services, const VideoFrameSpan& span) {
  if (mixer(services) == nullptr) return std::nullopt;
  return checkPageMix(services, mixedSeconds(span));
}

// The page's sound over the span through the page audio export; silence
// without a mixer.
void VideoExportSteps::mix(VideoEncodeService& service, core::ServiceRegistry& services) {
  VideoExport& state = *service.export_;
  auto* audio = mixer(services);
  if (audio == nullptr) {
    state.mixed = true;
    return queue(service, services);
  }
  // The sound starts with the first frame; frames before the page's start
  // (a negative time offset) have silence for their sound, as an audio
  // export from there begins.
  AudioEncodeOptions options;
  options.timeOffset = double(state.span.startFrame) * state.span.frameDuration;
  options.duration = mixedSeconds(state.span);
  options.mimeType = types::MimeType::AudioWav;
  const std::uint64_t generation = state.generation;
  audio->encodeAudioFromPage(services, state.page, options, {},
                             [&service, &services, generation](Result<types::Data> wav) {
                               VideoExport& s = *service.export_;
                               if (!s.running || s.generation != generation) return;
                               if (!wav.hasValue()) {
                                 s.mixFailure = wav.error();
                               } else if (wav.value().size > exports::kWavHeaderSize) {
                                 const std::size_t count = (wav.value().size - exports::kWavHeaderSize) / sizeof(float);
                                 s.pcm.resize(count);
                                 std::memcpy(s.pcm.data(), wav.value().bytes.get() + exports::kWavHeaderSize,
                                             count * sizeof(float));
                               }
                               s.mixed = true;
                               queue(service, services);
                             });
}

Result<void> VideoExportSteps::startEncoders(VideoExport& state, std::uint32_t width, std::uint32_t height) {
  const VideoEncodeOptions& o = state.options;
  codec::VideoEncoderSettings settings;
  settings.codec = o.videoCodec == 1 ? std::string("hvc1.A1.60000000.L63.90.00.00.00.00.00")
                                     : fmt::format("avc1.{:02X}00{:02X}", std::uint8_t(o.h264Profile), std::uint8_t(o.h264Level));
  settings.width = width;
  settings.height = height;
  settings.fps = o.framerate;
  settings.bitrate = o.videoBitrate;
  QOR_TRY(state.video, codec::H264EncoderPipeline::create(settings));
  const std::uint32_t audioBitrate = o.audioBitrate > 0 ? std::uint32_t(o.audioBitrate) : 128000u;
  QOR_TRY(state.audio, codec::AacEncoderPipeline::create(kVideoExportSampleRate, kVideoExportChannels, audioBitrate));
  state.width = width;
  state.height = height;
  state.muxer = std::make_unique<media::Mp4Muxer>();
  state.muxer->setVideoTrack({width, height, std::uint32_t(exports::VideoChunkInterleaver::kVideoTimescale)});
  state.muxer->setAudioTrack({0x40, kVideoExportSampleRate, kVideoExportChannels, audioBitrate, {}});
  state.interleaver = std::make_unique<exports::VideoChunkInterleaver>(*state.muxer, state.span.frameDuration);
  return {};
}

// The frame's pixels, cropped to the even size, then its slice of sound.
Result<void> VideoExportSteps::submitFrame(VideoExport& state, const types::Data& pixels, std::uint32_t width,
                                           std::uint32_t height) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.bytes.get());
  if (width != state.width || height != state.height) {
    const std::size_t row = std::size_t(state.width) * 4;
    state.frame.resize(row * state.height);
    for (std::uint32_t y = 0; y < state.height; ++y) {
      std::memcpy(state.frame.data() + y * row, bytes + std::size_t(y) * width * 4, row);
    }
    QOR_TRY_VOID(state.video->encode(state.frame.data(), std::uint64_t(state.width) * state.height * 4));
  } else {
    // The drawn frame is handed over as it is: nothing writes to it again.
    QOR_TRY_VOID(state.video->encode(std::shared_ptr<const std::byte[]>(pixels.bytes), pixels.size));
  }
  const std::size_t start = firstAudioFrameOf(state, state.currentFrame);
  const std::size_t frames = firstAudioFrameOf(state, std::int64_t(state.currentFrame) + 1) - start;
  const std::size_t first = start * kVideoExportChannels;
  state.slice.assign(frames * kVideoExportChannels, 0.0f);
  if (first < state.pcm.size()) {
    const std::size_t available = std::min(state.slice.size(), state.pcm.size() - first);
    std::copy_n(state.pcm.begin() + std::ptrdiff_t(first), available, state.slice.begin());
  }
  // A full chunk also when there is no sound: the audio track keeps pace
  // with the video, which the file's interleaving waits for.
  return state.audio->encode(state.slice.data(), state.slice.size());
}

// Draws the next frame at its time through the image export's pass; false
// once the export has ended.
bool VideoExportSteps::renderFrame(VideoExport& state, core::ServiceRegistry& services, VideoEncodeService& service) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (!entities.registry.valid(state.page)) {
    deliver(service, services,
            Error(ErrorId::BLOCK_UNKNOWN, {{"block", std::int64_t(static_cast<std::uint32_t>(state.page))}}));
    return false;
  }
  const double time = double(state.currentFrame + state.span.startFrame) * state.span.frameDuration;
  exports::ExportJob job;
  static_cast<exports::ExportOptions&>(job) = state.options.area;
  auto outcome = exports::drawAtTime(services, state.page, state.page, state.scene, time, job);
  if (std::holds_alternative<exports::Pending>(outcome)) {
    // The same frame again in the next pass.
    if (state.progress) state.progress(state.currentFrame, state.encodedFrames, state.span.totalFrames);
    return true;
  }
  auto& drawn = std::get<Result<exports::ExportedFile>>(outcome);
  if (!drawn.hasValue()) {
    deliver(service, services, blockError(drawn.error()));
    return false;
  }
  const types::Data& pixels = drawn.value().data;
  const auto width = std::uint32_t(std::max(0L, std::lround(drawn.value().size.width)));
  const auto height = std::uint32_t(std::max(0L, std::lround(drawn.value().size.height)));
  Result<void> submitted = [&]() -> Result<void> {
    if (std::uint64_t(width) * height * 4 != pixels.size) {
      return Error(ErrorId::ENCODE_PIXEL_BUFFER_UNEXPECTED_SIZE);
    }
    if (!state.video) QOR_TRY_VOID(startEncoders(state, width & ~1u, height & ~1u));
    if ((width & ~1u) != state.width || (height & ~1u) != state.height) {
      return Error(ErrorId::ENCODE_VIDEO_FRAME_FAILED, {{"reason", std::string("the page changed its size")}});
    }
    return submitFrame(state, pixels, width, height);
  }();
  if (!submitted.hasValue()) {
    deliver(service, services, submitted.error());
    return false;
  }
  ++state.currentFrame;
  if (state.progress) state.progress(state.currentFrame, state.encodedFrames, state.span.totalFrames);
  return true;
}

// Moves the encoders' output into the file and looks for their errors and
// ends; false once the export has ended with an error.
bool VideoExportSteps::drain(VideoExport& state, core::ServiceRegistry& services, VideoEncodeService& service) {
  if (!state.video) return true;
  const auto units = state.video->takeAccessUnits();
  state.accessUnits += std::int32_t(units.size());
  for (const auto& unit : units) state.interleaver->addVideo(unit);
  for (const auto& frame : state.audio->takeFrames()) state.interleaver->addAudio(frame);
  state.encodedFrames = std::int32_t(state.muxer->videoSampleCount());
  for (auto [encoder, ended] : {std::pair{0, &state.videoEnded}, std::pair{1, &state.audioEnded}}) {
    if (*ended) continue;
    std::optional<Result<void>> polled = encoder == 0 ? state.video->poll() : state.audio->poll();
    if (!polled) continue;
    if (!polled->hasValue()) {
      // A pipeline error ends the export with that error.
      deliver(service, services, std::move(*polled).error());
      return false;
    }
    *ended = true;
  }
  return true;
}

void VideoExportSteps::complete(VideoEncodeService& service, core::ServiceRegistry& services) {
  VideoExport& state = *service.export_;
  for (const auto& unit : state.video->takeAccessUnits()) state.interleaver->addVideo(unit);
  for (const auto& frame : state.audio->takeFrames()) state.interleaver->addAudio(frame);
  state.interleaver->write(true);
  state.encodedFrames = std::int32_t(state.muxer->videoSampleCount());
  state.muxer->setAudioConfig(state.audio->config());
  // The sound starts with the video: the encoder's priming is skipped.
  state.muxer->setAudioEdit(state.audio->primingFrames(), state.audio->framesEncoded());
  auto file = state.muxer->close();
  if (!file.hasValue()) return deliver(service, services, file.error());
  const std::vector<std::uint8_t>& bytes = file.value();
  std::unique_ptr<std::byte[]> copy(new (std::nothrow) std::byte[bytes.size()]);
  if (!copy) return deliver(service, services, Error(ErrorId::ENCODE_INSUFFICIENT_RESOURCES));
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  if (state.progress) state.progress(state.currentFrame, state.encodedFrames, state.span.totalFrames);
  if (auto* tracking = services.getService<tracking::TrackingService>()) {
    tracking->trackVideoExport(std::int32_t(state.width), std::int32_t(state.height), "video/mp4",
                               state.options.framerate, float(state.span.totalFrames * state.span.frameDuration));
  }
  deliver(service, services, types::Data(std::move(copy), std::uint32_t(bytes.size())));
}

void VideoExportSteps::step(VideoEncodeService& service, core::ServiceRegistry& services, std::uint64_t generation) {
  VideoExport& state = *service.export_;
  if (!state.running || state.generation != generation) return;
  if (state.replaced) return deliver(service, services, exports::replacedSceneError(state.page));
  if (!state.mixed) return;
  if (state.mixFailure) return deliver(service, services, blockError(*state.mixFailure));
  if (!drain(state, services, service)) return;
  const std::int32_t total = state.span.totalFrames;
  if (state.currentFrame < total && state.currentFrame - state.accessUnits < kVideoFramesInFlight) {
    if (!renderFrame(state, services, service)) return;
  }
  if (state.currentFrame == total && !state.finishing) {
    state.finishing = true;
    state.video->finish();
    state.audio->finish();
  }
  if (state.finishing && state.videoEnded && state.audioEnded) return complete(service, services);
  queue(service, services);
}

}  // namespace qor::encode
