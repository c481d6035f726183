#include "engine/export/page_audio_export.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/audio/audio_context.h"
#include "engine/audio/audio_service.h"
#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/timing.h"
#include "engine/designblocks/playback/audio_playback.h"
#include "engine/designblocks/playback/playback_frame.h"
#include "engine/designblocks/playback/video_playback_system.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/export/aac_file_encoder.h"
#include "engine/export/export_readiness.h"
#include "engine/export/mix_limiter.h"
#include "engine/export/scene_replacement_watch.h"
#include "engine/export/wav_file.h"
#include "engine/media/codec_service.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"

namespace qor::encode {

namespace {

constexpr std::int32_t kFramesPerStep = 100;

ecs::Entity sceneOf(const ecs::Registry& registry, ecs::Entity block) {
  for (ecs::Entity e = block; registry.valid(e);) {
    if (registry.allOf<scene::SceneTag>(e)) return e;
    if (const auto* ref = registry.tryGet<scene::SceneRef>(e)) return ref->value;
    const auto* parent = registry.tryGet<scene::Parent>(e);
    if (parent == nullptr) break;
    e = parent->value;
  }
  return ecs::nullEntity;
}

template <typename Tag>
void removeAll(ecs::Registry& registry) {
  std::vector<ecs::Entity> tagged;
  for (const ecs::Entity e : registry.view<Tag>()) tagged.push_back(e);
  for (const ecs::Entity e : tagged) registry.remove<Tag>(e);
}

// The mixed sound of `frames` frames of 10 ms, in MiB rounded up: 48000
// stereo 32-bit float samples a second, all held until the file is made
// (the WAV file's size; an M4A file is encoded from them).
std::optional<Error> checkMixedSize(core::ServiceRegistry& services, std::int32_t frames) {
  const std::int64_t bytes = std::int64_t(frames) * 480 * 2 * std::int64_t(sizeof(float));
  const int limit = settings::getSettings(services.get<entities::MainEntitiesService>().registry).audioExport.maxOutputMiB;
  return settings::checkSettingLimit(limit, "audioExport/maxOutputMiB", "The sound to mix in MiB",
                                     (bytes + (1 << 20) - 1) >> 20);
}

// An offset before the page's start (negative) begins the sound with
// silence until the page starts, to the frame of 1 / 48000 s, as a video
// export's sound does under its frames before the page; the mix then runs
// from the page's start. The silence counts as the frames of 10 ms before
// the first one mixed.
void startBeforePage(PageAudioExport& state, double timeOffset) {
  if (!(timeOffset < 0.0)) return;
  const std::size_t total = std::size_t(state.totalFrames) * 480;
  state.leadFrames = std::size_t(std::min(std::round(-timeOffset * 48000.0), double(total)));
  state.pcmSamples.assign(state.leadFrames * 2, 0.0f);
  state.firstMixFrame = state.totalFrames - std::int32_t((total - state.leadFrames + 479) / 480);
  state.currentFrame = state.encodedFrames = state.firstMixFrame;
}

// The longest sound a page export mixes, which keeps its count of 10 ms
// frames far inside 32 bits also when the size setting sets no limit.
constexpr double kLongestMixSeconds = 86400.0;

}  // namespace

std::optional<Error> checkPageMix(core::ServiceRegistry& services, double seconds) {
  if (seconds > kLongestMixSeconds) return Error(ErrorId::ENCODE_AUDIO_DURATION_TOO_LONG, {{"duration", seconds}});
  return checkMixedSize(services, std::int32_t(std::ceil(seconds * 100.0)));
}

AudioEncodeService::AudioEncodeService() : export_(std::make_unique<PageAudioExport>()) {}
AudioEncodeService::~AudioEncodeService() = default;

bool AudioEncodeService::isExporting() const { return export_->running; }

void AudioEncodeService::watchSceneReplacements(core::ServiceRegistry& services) {
  sceneReplacements_ = exports::watchSceneReplacements(services, [this] {
    if (export_->running) export_->replaced = true;
  });
}

void PageAudioSteps::queue(AudioEncodeService& service, core::ServiceRegistry& services, std::uint64_t generation,
                           void (*function)(AudioEncodeService&, core::ServiceRegistry&, std::uint64_t)) {
  services.get<commands::CommandQueue>().defer(
      commands::ExecuteFunction{[&service, &services, generation, function] { function(service, services, generation); }},
      services.get<entities::MainEntitiesService>());
}

// Ends the export with its result: the export marks go (also after an
// error) and the page gets its playback time back, the caller is told, then
// the narrowed page gets its children back in a later pass.
void PageAudioSteps::deliver(AudioEncodeService& service, core::ServiceRegistry& services,
                             Result<types::Data> result) {
  PageAudioExport& state = *service.export_;
  state.running = false;
  ++state.generation;
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  removeAll<scene::ExportSceneTag>(registry);
  removeAll<designblocks::VideoExportPageTag>(registry);
  removeAll<designblocks::InExportHierarchyTag>(registry);
  if (!state.replaced && registry.valid(state.page)) {
    if (state.previousTime) {
      registry.emplaceOrReplace<designblocks::PlaybackTime>(state.page, designblocks::PlaybackTime{*state.previousTime});
    } else {
      registry.remove<designblocks::PlaybackTime>(state.page);
    }
  }
  state.pcmSamples = {};
  state.encoder.reset();
  AudioDone done = std::move(state.done);
  std::shared_ptr<PageRestorationState> restoration = std::move(state.restoration);
  const bool replaced = state.replaced;
  if (done) done(std::move(result));
  if (!restoration || replaced) return;
  services.get<commands::CommandQueue>().defer(
      commands::ExecuteFunction{[&services, restoration] {
        auto& reg = services.get<entities::SceneEntitiesService>().registry;
        if (!reg.valid(restoration->page) || !reg.allOf<scene::Children>(restoration->page)) return;
        // Blocks that went while the page was narrowed do not come back.
        std::vector<ecs::Entity> children;
        for (const ecs::Entity child : restoration->savedChildren) {
          if (reg.valid(child)) children.push_back(child);
        }
        reg.patch<scene::Children>(restoration->page, [&](scene::Children& c) { c.value = std::move(children); });
      }},
      services.get<entities::MainEntitiesService>());
}

void AudioEncodeService::encodeAudioFromPage(core::ServiceRegistry& services, ecs::Entity page,
                                             const AudioEncodeOptions& options, AudioProgress progress,
                                             AudioDone done) {
  startPageExport(services, page, page, options, std::move(progress), std::move(done));
}

void AudioEncodeService::startPageExport(core::ServiceRegistry& services, ecs::Entity page, ecs::Entity target,
                                         const AudioEncodeOptions& options, AudioProgress progress,
                                         AudioDone done) {
  std::shared_ptr<PageRestorationState> restoration = std::move(restorationState_);
  if (export_->running) {
    done(Error(ErrorId::ENCODE_VIDEO_CONCURRENT_ENCODING));
    return;
  }
  PageAudioExport& state = *export_;
  const std::uint64_t generation = state.generation + 1;
  state = PageAudioExport{};
  state.generation = generation;
  state.progress = std::move(progress);
  state.done = std::move(done);
  state.restoration = std::move(restoration);
  state.options = options;
  state.page = page;
  state.target = target;
  state.running = true;
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (const auto* time = entities.registry.tryGet<designblocks::PlaybackTime>(page)) state.previousTime = time->value;
  const double duration =
      options.duration > 0.0 ? options.duration : designblocks::DesignBlockUtils::computePageDuration(entities, page);
  if (!(duration > 0.0) || !std::isfinite(duration)) {
    return PageAudioSteps::deliver(*this, services, Error(ErrorId::ENCODE_AUDIO_DURATION_INVALID));
  }
  if (auto refused = checkPageMix(services, duration)) return PageAudioSteps::deliver(*this, services, std::move(*refused));
  state.startTime = std::clamp(options.timeOffset, 0.0, 1e7);
  state.totalFrames = std::int32_t(std::ceil(duration * 100.0));
  state.fileFrames = std::max<std::size_t>(1, std::size_t(std::llround(duration * 48000.0)));
  if (state.totalFrames <= 0) return PageAudioSteps::deliver(*this, services, Error(ErrorId::ENCODE_AUDIO_FRAME_CALC_INVALID));
  state.pcmSamples.reserve(std::size_t(state.totalFrames) * 960);
  startBeforePage(state, options.timeOffset);
  auto& registry = entities.registry;
  const ecs::Entity scene = sceneOf(registry, page);
  if (registry.valid(scene)) registry.getOrEmplace<scene::ExportSceneTag>(scene);
  registry.getOrEmplace<designblocks::VideoExportPageTag>(page);
  if (services.getService<audio::AudioService>() == nullptr) {
    return PageAudioSteps::deliver(*this, services, Error(ErrorId::ENCODE_AUDIO_SERVICE_UNAVAILABLE));
  }
  if (editor::activeAudioContext(services) == nullptr) {
    return PageAudioSteps::deliver(*this, services, Error(ErrorId::ENCODE_AUDIO_CONTEXT_UNAVAILABLE));
  }
  PageAudioSteps::queue(*this, services, generation, &PageAudioSteps::step);
}

bool PageAudioSteps::refuseFailedBlock(AudioEncodeService& service, core::ServiceRegistry& services) {
  auto failure = exports::hierarchyFailure(services, service.export_->target);
  if (!failure) return false;
  deliver(service, services, std::move(*failure));
  return true;
}

// Renders up to one second of page audio frames; false after an error was
// delivered.
bool PageAudioSteps::renderFrames(AudioEncodeService& service, core::ServiceRegistry& services,
                                  audio::AudioContext& context) {
  PageAudioExport& state = *service.export_;
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& codec = services.get<codec::CodecService>();
  const std::uint32_t frameSamples = 480;
  std::vector<float> buffer(std::size_t(frameSamples) * 2, 0.0f);
  const std::int32_t limit = std::min(state.totalFrames, state.currentFrame + kFramesPerStep);
  // Every system once, as a frame runs them with the audio playing; false
  // after the refusal was delivered.
  const auto everySystem = [&] {
    auto fresh = entities::runEverySystem(services);
    if (!fresh.hasValue()) deliver(service, services, std::move(fresh).error());
    return fresh.hasValue();
  };
  while (state.currentFrame < limit) {
    const std::int32_t mixed = state.currentFrame - state.firstMixFrame;
    const double pageTime = state.startTime + double(mixed) * state.frameDuration;
    if (entities.registry.valid(state.page)) {
      entities.registry.emplaceOrReplace<designblocks::PlaybackTime>(state.page, designblocks::PlaybackTime{pageTime});
    }
    designblocks::PlaybackFrameOptions frame;
    frame.exporting = true;
    designblocks::updatePlaybackFrame(entities, frame);
    if (mixed <= 2 || mixed % 100 == 0) {
      if (!everySystem()) return false;
    } else {
      editor::updateAudioBlocks(services, context, 0.0f);
      editor::followVideoFillSounds(services);
    }
    auto ready = context.areDecoderSoundsReady(codec, frameSamples);
    if (ready.hasValue() && !ready.value()) {
      if (!everySystem()) return false;
      if (auto polled = context.pollDecoderErrors(codec); !polled.hasValue()) {
        deliver(service, services, std::move(polled).error());
        return false;
      }
      break;
    }
    auto read = context.readPCMFrames(buffer.data(), frameSamples);
    if (!read.hasValue()) {
      deliver(service, services, std::move(read).error());
      return false;
    }
    state.pcmSamples.insert(state.pcmSamples.end(), buffer.begin(), buffer.end());
    state.encodedFrames = ++state.currentFrame;
  }
  return true;
}

void PageAudioSteps::step(AudioEncodeService& service, core::ServiceRegistry& services, std::uint64_t generation) {
  PageAudioExport& state = *service.export_;
  if (!state.running || state.generation != generation || state.finalizing) return;
  if (state.replaced) return deliver(service, services, exports::replacedSceneError(state.page));
  // A page or exported block destroyed while its sound is mixed ends the
  // export, as it ends a video export: the rest of the mix would be
  // silence delivered as the block's sound.
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  for (const ecs::Entity block : {state.page, state.target}) {
    if (block == ecs::nullEntity || registry.valid(block)) continue;
    return deliver(service, services,
                   Error(ErrorId::BLOCK_UNKNOWN, {{"block", std::int64_t(static_cast<std::uint32_t>(block))}}));
  }
  if (state.currentFrame >= state.totalFrames) return finalize(service, services);
  audio::AudioContext* context = editor::activeAudioContext(services);
  if (context == nullptr) return deliver(service, services, Error(ErrorId::ENCODE_AUDIO_CONTEXT_NOT_AVAILABLE_DURING_EXPORT));
  if (context->getSampleRate() == 0 || context->getChannelCount() == 0) {
    return deliver(service, services, Error(ErrorId::ENCODE_AUDIO_CONTEXT_PARAMS_INVALID));
  }
  // A block that failed before this step, or while its sound was brought to
  // the frames just rendered (a file that cannot be read or decoded),
  // cancels the export as it cancels the image and video exports.
  if (refuseFailedBlock(service, services)) return;
  if (!renderFrames(service, services, *context)) return;
  if (refuseFailedBlock(service, services)) return;
  if (state.progress) state.progress(state.currentFrame, state.encodedFrames, state.totalFrames);
  if (state.currentFrame < state.totalFrames) return queue(service, services, generation, &PageAudioSteps::step);
  finalize(service, services);
}

void PageAudioSteps::finalize(AudioEncodeService& service, core::ServiceRegistry& services) {
  PageAudioExport& state = *service.export_;
  state.finalizing = true;
  state.currentFrame = state.totalFrames;
  if (state.pcmSamples.empty()) return deliver(service, services, Error(ErrorId::ENCODE_AUDIO_NO_DATA_CAPTURED));
  // The file lasts the sound's duration: the last 10 ms frame mixed (and
  // the one after a silence that ends between two frames) reaches past it.
  state.pcmSamples.resize(state.fileFrames * 2);
  // Every format carries the same mix, kept under the same level.
  exports::limitMix(state.pcmSamples, 2, 48000);
  if (state.options.mimeType == types::MimeType::AudioWav) {
    return deliver(service, services, exports::writeWavFile(state.pcmSamples));
  }
  if (state.options.mimeType != types::MimeType::AudioMp4) {
    return deliver(service, services, Error(ErrorId::ENCODE_AUDIO_UNSUPPORTED_EXPORT_FORMAT));
  }
  auto encoder = exports::AacFileEncoder::start(state.pcmSamples);
  if (!encoder.hasValue()) return deliver(service, services, std::move(encoder).error());
  state.encoder = std::move(encoder).value();
  state.pcmSamples = {};
  pollEncoder(service, services, state.generation);
}

void PageAudioSteps::pollEncoder(AudioEncodeService& service, core::ServiceRegistry& services,
                                 std::uint64_t generation) {
  PageAudioExport& state = *service.export_;
  if (!state.running || state.generation != generation || !state.encoder) return;
  if (state.replaced) return deliver(service, services, exports::replacedSceneError(state.page));
  std::optional<Result<types::Data>> file = state.encoder->poll();
  if (!file) return queue(service, services, generation, &PageAudioSteps::pollEncoder);
  deliver(service, services, std::move(*file));
}

}  // namespace qor::encode
