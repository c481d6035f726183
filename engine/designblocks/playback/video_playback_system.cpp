/*
 * Plays the videos shown by fills. A pass loads a fill's container, finds or makes a VideoPlayback
 * record for the blocks connected to it, and moves the record's decoder and sound to the media
 * time worked out from the block's local time. The record carries the state from one pass to the
 * next and is replaced when the block shows another video or fill. Pending marks set on the way
 * are cleared at the end of the pass for frames that are ready, which also marks their blocks for
 * drawing. A second entry point moves only the sounds.
 */
#include "engine/designblocks/playback/video_playback_system.h"

#include <algorithm>
#include <vector>
#include <utility>

#include "engine/audio/audio_context.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/fills/fill_maths.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/designblocks/playback/audio_playback.h"
#include "engine/designblocks/playback/audio_sample_requests.h"
#include "engine/designblocks/playback/video_decoding_failure.h"
#include "engine/designblocks/playback/video_image_requests.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/update_time_service.h"
#include "engine/logger/logger_service.h"
#include "engine/media/codec_service.h"
#include "engine/media/video_load_service.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/designblocks/video_playback.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/resources/resource_registry.h"
#include "engine/utils/string_utils.h"

namespace qor::editor {

namespace {

using designblocks::BlockErrorType;
using designblocks::ErrorState;
using designblocks::PendingState;
using designblocks::VideoPlayback;


void logError(core::ServiceRegistry& services, const Error& error) {
  auto* logger = services.getService<logger::ILoggerService>();
  // Logging is optional: without a logger service the message is dropped and the caller's failure
  // handling goes on.
  if (logger == nullptr) return;
  std::string message = error.getMessage();
  if (message.ends_with('\n')) message.pop_back();
  logger->log(logger::LogLevel::Error, message);
}

// A decoder owner: the last copy of a record to go destroys the decoder,
// while the codec service still exists.
std::shared_ptr<const std::uint32_t> ownDecoder(codec::CodecService& codec, codec::VideoDecoderHandle handle) {
  // The handle lives on the heap only so that a shared_ptr can count its owners. The deleter holds
  // the codec service's lifetime rather than the service itself: a record that outlives the
  // service just frees the number, and a decoder the service no longer has is not destroyed a
  // second time.
  return std::shared_ptr<const std::uint32_t>(new std::uint32_t(handle),
                                              [service = codec.lifetime()](const std::uint32_t* h) {
                                                if (auto alive = service.lock()) {
                                                  if ((*alive)->hasVideoDecoder(*h)) (*alive)->destroyVideoDecoder(*h);
                                                }
                                                delete h;
                                              });
}

// The state shared by the steps of one pass, built on the stack by each entry point. It holds
// references, so it must not outlive the pass. A null `context` means that no sound is made or
// moved, while the pictures still play.
struct Pass {
  core::ServiceRegistry& services;
  ecs::Registry& registry;
  codec::CodecService& codec;
  bool exporting;
  audio::AudioContext* context = nullptr;
  float seekLead = 0.0f;

  void setPending(ecs::Entity fill) { registry.emplaceOrReplace<PendingState>(fill, PendingState{}); }

  // The video of `uri` cannot be decoded: the fill fails, and so does the
  // resource for everyone else who asks for it.
  void failDecoding(ecs::Entity fill, const std::string& uri, const Error& error) {
    logError(services, error);
    failVideoDecoding(services, registry, fill, uri, error);
  }

  // The video's sound cannot be made: the block fails, and so does the
  // resource.
  void failAudio(ecs::Entity block, const std::string& uri, const Error& error) {
    logError(services, error);
    const std::string reason = decodingFailureReason(error);
    // The error goes on the block, not on the fill as in failDecoding. recordFor later drops it
    // from the block when it belongs to another video.
    registry.emplaceOrReplace<ErrorState>(block, ErrorState{BlockErrorType::AUDIO_DECODING_UNSUPPORTED, uri, {}, reason});
    if (auto* entry = services.get<resource::ResourceRegistry>().findResource(uri)) {
      entry->state = resource::ResourceState::Failed;
      entry->error = resource::ResourceError::AudioDecodingFailed;
      entry->failure = reason;
    }
  }

  // The sound of the video follows the block (`restarted`: its looping
  // medium of `duration` seconds has started again; the sound loops by
  // itself where the trimmed window lies within its track); a decoder
  // error silences the video for good.
  void followSound(ecs::Entity block, ecs::Entity fill, const VideoPlayback& record, bool restarted,
                   double duration) {
    if (context == nullptr || !record.sound) return;
    if (auto polled = codec.pollAudioDecoderErrors(record.audioDecoder); !polled.hasValue()) {
      logError(services, polled.error());
      // Only the sound is given up: the record and its video decoder stay. As recordFor reuses the
      // record while video and fill are the same, and a record without a sound returns at the top,
      // the sound is not tried again.
      registry.patch<VideoPlayback>(block, [](VideoPlayback& r) {
        r.sound.reset();
        r.audioDecoder = 0;
      });
      return;
    }
    const auto& control = std::as_const(registry).get<designblocks::PlaybackControl>(fill);
    // Above three times the normal speed the sound is muted; at exactly 3.0 it is still heard.
    bool muted = control.muted || control.speed > 3.0f;
    float volume = control.volume;
    const auto* page = std::as_const(registry).tryGet<designblocks::PageRef>(block);
    // The page's settings add to the fill's: either one can mute, and the volumes multiply, so 0.5
    // on both gives 0.25. A block without a valid page keeps the fill's values alone.
    if (page != nullptr && registry.valid(page->value)) {
      if (const auto* pageControl = std::as_const(registry).tryGet<designblocks::PlaybackControl>(page->value)) {
        muted = muted || pageControl->muted;
        volume *= pageControl->volume;
      }
    }
    // The sound's position is the media time shifted by the track's start time. It can be
    // negative: time 0.2 with a start time of -0.5 gives -0.3, and the sound then does not play
    // and its position is held at 0 until the sum reaches 0.
    const float start = record.time + record.audioStartTime;
    const auto track = context->getSoundDuration(*record.sound);
    // A track whose length cannot be read counts as 0 seconds long.
    const SoundLoop loop = soundLoopOf(duration, control.looping, registry.tryGet<designblocks::Trim>(fill), restarted,
                                       record.audioStartTime, track.hasValue() ? double(track.value()) : 0.0);
    updateSoundPlayback(services, *context, *record.sound, mediaShouldPlay(services, block) && start >= 0.0f, muted,
                        std::max(start, 0.0f), volume, control.speed, seekLead, loop);
  }

  // Sets the record's media time for the block's local time; true when the
  // fill's looping medium has started again since the record's last time.
  bool followTime(ecs::Entity block, ecs::Entity fill, double duration, double localTime) {
    const auto& control = std::as_const(registry).get<designblocks::PlaybackControl>(fill);
    const auto* trim = std::as_const(registry).tryGet<designblocks::Trim>(fill);
    // Time and loop count are both worked out afresh from the local time, not added up from pass
    // to pass, so jumps and skipped passes leave no drift.
    const double t = designblocks::directVideoFrameTime(duration, localTime, control.speed, control.looping, trim);
    const double loops = designblocks::mediaLoopCount(duration, localTime, control.speed, control.looping, trim);
    // Any change of the count is a restart, also a smaller one: a jump back from loop 3 to loop 1
    // counts too. It must be compared before the patch below overwrites the old count.
    const bool restarted = loops != registry.get<VideoPlayback>(block).loops;
    registry.patch<VideoPlayback>(block, [t, loops](VideoPlayback& r) {
      r.time = float(t);
      r.loops = loops;
    });
    return restarted;
  }

  // The block's record for this fill's source, made when it has none.
  const VideoPlayback* recordFor(ecs::Entity block, ecs::Entity fill, const std::string& uri,
                                 const std::shared_ptr<compute::IAVContainer>& container) {
    // Both must match: the same video in another fill gets a new record. Replacing the old record
    // also lets go of its decoder.
    if (const auto* record = std::as_const(registry).tryGet<VideoPlayback>(block); record && record->uri == uri && record->fill == fill) {
      return record;
    }
    VideoPlayback record{uri, nullptr, 0.0f, fill};
    // The sound of another video failed, not this one's.
    designblocks::BlockStateOps::dropFailureOfOtherResource(services.get<entities::SceneEntitiesService>(), block, uri);
    // A video whose decoding failed here stays failed until it loads again
    // (or the fill shows another one): no new decoder every frame.
    if (registry.allOf<ErrorState>(fill)) {
      const auto* entry = services.get<resource::ResourceRegistry>().findResource(uri);
      if (entry != nullptr && entry->state == resource::ResourceState::Failed) return nullptr;
    }
    // A container that composes its own frames gets a record without a decoder. The fill stops
    // pending at once, as there is no first decoder frame to wait for.
    if (container->hasVideo() && !container->hasEncodedVideo()) {
      registry.emplaceOrReplace<VideoPlayback>(block, std::move(record));
      registry.remove<PendingState>(fill);
      return &registry.get<VideoPlayback>(block);
    }
    auto handle = codec.createVideoDecoder(services, container);
    if (!handle.hasValue()) {
      failDecoding(fill, uri, handle.error());
      return nullptr;
    }
    if (context != nullptr && container->hasAudio()) {
      auto sound = makeDecoderSound(services, *context, container, uri);
      if (!sound.hasValue()) {
        // The handle has no owner until ownDecoder takes it below, so this early return has to
        // destroy it by hand.
        codec.destroyVideoDecoder(handle.value());
        failAudio(block, uri, sound.error());
        return nullptr;
      }
      record.sound = sound.value().sound;
      record.audioDecoder = sound.value().decoder;
      record.audioStartTime = sound.value().startTime;
    }
    record.decoder = ownDecoder(codec, handle.value());
    registry.emplaceOrReplace<VideoPlayback>(block, std::move(record));
    // The fill stays pending until markReadyFrames finds the decoder's first frame ready.
    setPending(fill);
    return &registry.get<VideoPlayback>(block);
  }

  void playBlock(ecs::Entity block, ecs::Entity fill, const std::string& uri,
                 const std::shared_ptr<compute::IAVContainer>& container) {
    const VideoPlayback* record = recordFor(block, fill, uri, container);
    if (record == nullptr) return;
    bool restarted = false;
    if (const auto* local = std::as_const(registry).tryGet<designblocks::LocalPlaybackTime>(block)) {
      restarted = followTime(block, fill, container->getDuration(), local->value);
      // followTime has patched the record, so it is read again before its new time is used below.
      record = &registry.get<VideoPlayback>(block);
    }
    if (!record->decoder) {
      // A sequence that draws its frames on a thread of its own: an export
      // waits for the frame.
      if (exporting && !container->isFrameReady(double(record->time))) setPending(fill);
      return;
    }
    if (auto updated = codec.updateVideo(*record->decoder, double(record->time)); !updated.hasValue()) {
      // With the record gone, the next pass comes to recordFor again, which finds the fill's error
      // and the failed resource and makes no new decoder. `record` must not be used after this
      // line; `uri` is playFill's own copy and stays usable.
      registry.remove<VideoPlayback>(block);
      failDecoding(fill, uri, updated.error());
      return;
    }
    followSound(block, fill, *record, restarted, container->getDuration());
    // Outside an export a late frame does not make the fill pending again.
    if (exporting && !codec.isVideoFrameReady(*record->decoder)) setPending(fill);
  }

  void playFill(ecs::Entity fill) {
    // Copied, because the steps below change the registry while they still need the text.
    const std::string uri = registry.get<designblocks::VideoFillSource>(fill).currentURI;
    const compute::VideoLoadResult loaded =
        compute::getVideoContainer(services, uri, resource::ResourceLifetime::Referenced);
    auto& entities = services.get<entities::SceneEntitiesService>();
    designblocks::BlockStateOps::dropFailureOfOtherResource(entities, fill, uri);
    if (!loaded.value) {
      // A fill with a blank URI has no video to wait for, so it gets neither a pending nor an
      // error state here.
      if (utils::isWhitespace(uri)) return;
      designblocks::BlockStateOps::applyResourceState(entities, fill, loaded.status.asResource(), uri,
                                                      BlockErrorType::UNKNOWN);
      return;
    }
    // A copy, since playBlock adds and removes components while the loop runs. Blocks and fill are
    // checked again before each call for the same reason.
    const std::vector<ecs::Entity> blocks(registry.get<designblocks::RenderBlockConnections>(fill).connections.begin(),
                                          registry.get<designblocks::RenderBlockConnections>(fill).connections.end());
    for (const ecs::Entity block : blocks) {
      if (registry.valid(block) && registry.valid(fill)) playBlock(block, fill, uri, loaded.value);
    }
  }

  // The frame of a sequence that draws its frames itself, once drawn.
  bool composedFrameReady(const VideoPlayback& record) {
    const compute::VideoLoadResult loaded =
        compute::getVideoContainer(services, record.uri, resource::ResourceLifetime::Referenced);
    return loaded.value && loaded.value->isFrameReady(double(record.time));
  }

  void markReadyFrames() {
    const auto* records = registry.findStorage<VideoPlayback>();
    if (records == nullptr) return;
    for (std::size_t i = records->size(); i-- > 0;) {
      const ecs::Entity block = records->at(i);
      const VideoPlayback& record = registry.get<VideoPlayback>(block);
      // Only a fill that is pending can settle, so outside an export a block is marked for drawing
      // here when its awaited frame arrives, not on every pass.
      const bool settled = registry.valid(record.fill) && registry.allOf<PendingState>(record.fill) &&
                           (record.decoder ? codec.isVideoFrameReady(*record.decoder) : composedFrameReady(record));
      if (settled) registry.remove<PendingState>(record.fill);
      // An export marks each block that has a record on every pass, whether or not its frame is
      // ready.
      if (settled || exporting) registry.getOrEmplace<designblocks::NeedsRenderTag>(block);
    }
  }
};

}  // namespace

void followVideoFillSounds(core::ServiceRegistry& services) {
  audio::AudioContext* context = activeAudioContext(services);
  if (context == nullptr) return;
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // The two steps used here, followTime and followSound, do not read `exporting`; it matters only
  // to the decoder steps. The seek lead is 0, as in an exporting pass of the system.
  Pass pass{services, registry, services.get<codec::CodecService>(), true, context, 0.0f};
  std::vector<ecs::Entity> blocks;
  // The entities are copied first because the loop patches their records; each one is checked
  // again when its turn comes.
  if (const auto* records = registry.findStorage<VideoPlayback>()) blocks.assign(records->begin(), records->end());
  for (const ecs::Entity block : blocks) {
    if (!registry.valid(block) || !registry.allOf<VideoPlayback>(block)) continue;
    const VideoPlayback& record = registry.get<VideoPlayback>(block);
    if (!record.sound || !registry.valid(record.fill)) continue;
    const auto* local = std::as_const(registry).tryGet<designblocks::LocalPlaybackTime>(block);
    const auto loaded = compute::getVideoContainer(services, record.uri, resource::ResourceLifetime::Referenced);
    bool restarted = false;
    if (local != nullptr && loaded.value) {
      restarted = pass.followTime(block, record.fill, loaded.value->getDuration(), local->value);
    }
    // The record is read again to get the time followTime has just set. Without a loaded container
    // the sound follows the record's last time, with a duration of 0 and no restart.
    pass.followSound(block, record.fill, registry.get<VideoPlayback>(block), restarted,
                     loaded.value ? loaded.value->getDuration() : 0.0);
  }
}

void VideoPlaybackSystem::update(core::ServiceRegistry& services) const {
  auto* main = services.getService<entities::MainEntitiesService>();
  if (main != nullptr) {
    const EngineState& state = getSingletonComponent<EngineState>(main->registry);
    // Leaving here also holds back the frame and audio requests below: they stay queued until a
    // pass gets through.
    if (state.mode == 2 || state.appIsPaused) return;
  }
  handlePendingVideoImageRequests(services);
  handlePendingAudioThumbnailRequests(services);
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // The scene's export mark, not a request: a video export decodes its
  // frames over many ordinary passes, which carry none.
  const auto* exports = registry.findStorage<scene::ExportSceneTag>();
  // The storage can exist and be empty once an export is over, so its presence alone does not mean
  // exporting.
  Pass pass{services, registry, services.get<codec::CodecService>(), exports != nullptr && !exports->empty()};
  pass.context = activeAudioContext(services);
  const auto* clock = services.getService<transitions::UpdateTimeService>();
  // In live playback the lead is the time the last update took; an export, or a registry without a
  // clock, uses 0.
  pass.seekLead = pass.exporting || clock == nullptr ? 0.0f : float(clock->deltaTime);
  // The fills are gathered before any is played, since playFill changes components and may leave a
  // later entity invalid.
  std::vector<ecs::Entity> fills;
  // Found through the const registry: looking copies nothing for the
  // history's kept states.
  const ecs::Registry& read = registry;
  if (const auto* videoFills = read.findStorage<designblocks::VideoFill>()) {
    for (const ecs::Entity fill : *videoFills) {
      if (read.allOf<designblocks::VideoFillSource, designblocks::PlaybackControl,
                     designblocks::RenderBlockConnections>(fill)) {
        fills.push_back(fill);
      }
    }
  }
  for (const ecs::Entity fill : fills) {
    if (registry.valid(fill)) pass.playFill(fill);
  }
  // Must come after all fills are played: it looks at the times just set and clears pending marks
  // from this pass whose frames are already there.
  pass.markReadyFrames();
  if (pass.context != nullptr) updateAudioBlocks(services, *pass.context, pass.seekLead);
}

}  // namespace qor::editor
