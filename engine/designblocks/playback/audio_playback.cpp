/*
 * Keeps the sound of each audio block in step with the block's playback time. A pass decides for
 * each block whether it may be heard, makes a sound when the block has none for its current URI,
 * and then adjusts position, loop window, volume and speed. The AudioPlayback component carries
 * the sound, its media time and its loop count from one pass to the next, and dropping its last
 * share destroys the sound. Pausing the app clears these records, so later passes build the sounds
 * anew. The sound, loop and playing helpers at the end take plain arguments, so other media can
 * use them too.
 */
#include "engine/designblocks/playback/audio_playback.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include <utility>

#include "engine/audio/audio_context.h"
#include "engine/audio/audio_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/fills/fill_maths.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/designblocks/base/trim_window.h"
#include "engine/designblocks/playback/video_decoding_failure.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/events/event_subscription_service.h"
#include "engine/logger/logger_service.h"
#include "engine/media/codec_service.h"
#include "engine/media/video_load_service.h"
#include "engine/model/designblocks/audio_playback_record.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/designblocks/video_playback.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/buffer_uri.h"
#include "engine/resources/resource_registry.h"
#include "engine/settings/settings_access.h"
#include "engine/types/mime_detection.h"

namespace qor::editor {

namespace {

using designblocks::AudioPlayback;
using designblocks::BlockErrorType;
using designblocks::ErrorState;

// A seed per file, so that the same scene sounds the same in every export.
std::uint64_t seedOf(const std::string& uri) { return std::hash<std::string>{}(uri) | 1u; }

// How far a sound may be from the time of a medium that has started again
// before it is sought there: a tenth of a mix period of 10 ms.
constexpr float kRestartTolerance = 0.001f;

// Wraps the handle so that the last share destroys the sound first and then the decoder it reads
// from. The context is held by reference and has to outlive every share. The codec service is only
// watched, so it may go first, and then the decoder is left alone.
std::shared_ptr<const std::uint32_t> ownSound(audio::AudioContext& context, audio::SoundHandle sound,
                                              codec::CodecService* codec, std::uint32_t decoder) {
  std::weak_ptr<codec::CodecService* const> service;
  if (codec != nullptr) service = codec->lifetime();
  return std::shared_ptr<const std::uint32_t>(new std::uint32_t(sound),
                                              [&context, service, decoder](const std::uint32_t* h) {
                                                (void)context.destroySound(*h);
                                                if (decoder != 0) {
                                                  if (auto alive = service.lock()) (*alive)->destroyAudioDecoder(decoder);
                                                }
                                                delete h;
                                              });
}

// What one walk over the blocks needs. It holds references only, so it must not outlive the call
// that builds it.
struct AudioPass {
  core::ServiceRegistry& services;
  ecs::Registry& registry;
  audio::AudioContext& context;
  // Added to the target time when a sound that is already playing is sought, not when a stopped
  // one starts.
  float seekLead;

  void logError(const Error& error) {
    auto* logger = services.getService<logger::ILoggerService>();
    if (logger == nullptr) return;
    std::string message = error.getMessage();
    if (message.ends_with('\n')) message.pop_back();
    logger->log(logger::LogLevel::Error, message);
  }

  // The block's sound cannot be made from `uri`: the block fails naming the
  // file and why, and a file's resource fails with it (`file`; a buffer's
  // samples are not one).
  void fail(ecs::Entity block, const std::string& uri, const Error* error, bool file = true) {
    // A null error means there is no decoder message: nothing is logged here and the reason stays
    // empty.
    if (error != nullptr) logError(*error);
    const std::string reason = error != nullptr ? decodingFailureReason(*error) : std::string();
    // The pending mark goes as the error comes, so that nobody keeps waiting for a block that has
    // failed. A newer failure replaces an older one.
    registry.remove<designblocks::PendingState>(block);
    registry.emplaceOrReplace<ErrorState>(block, ErrorState{BlockErrorType::AUDIO_DECODING_UNSUPPORTED, uri, {}, reason});
    if (uri.empty() || !file) return;
    // The resource entry takes the same reason, so the failure also shows on the file and not just
    // on this block.
    if (auto* entry = services.get<resource::ResourceRegistry>().findResource(uri)) {
      entry->state = resource::ResourceState::Failed;
      entry->error = resource::ResourceError::AudioDecodingFailed;
      entry->failure = reason;
    }
  }

  // Starts at the parent; a HiddenTag on the block itself is not looked at here.
  bool hiddenAbove(ecs::Entity block) const {
    for (const auto* parent = std::as_const(registry).tryGet<scene::Parent>(block); parent && registry.valid(parent->value);
         parent = registry.tryGet<scene::Parent>(parent->value)) {
      if (registry.allOf<designblocks::HiddenTag>(parent->value)) return true;
    }
    return false;
  }

  // While an export narrows its page to one branch, only the sounds of that
  // branch play: the block is still among its parents' children, and when
  // the export marks its target, the block or an ancestor carries the mark.
  bool inExportedBranch(ecs::Entity block) const {
    const auto* marks = registry.findStorage<designblocks::InExportHierarchyTag>();
    // When no entity carries a mark, every block counts as marked, and only the check of the
    // children lists can still rule one out.
    bool marked = marks == nullptr || marks->empty();
    for (ecs::Entity e = block; registry.valid(e);) {
      marked = marked || registry.allOf<designblocks::InExportHierarchyTag>(e);
      const auto* parent = std::as_const(registry).tryGet<scene::Parent>(e);
      if (parent == nullptr || !registry.valid(parent->value)) break;
      const auto* children = std::as_const(registry).tryGet<scene::Children>(parent->value);
      // A child can still name its parent after the parent's list was narrowed. If a page lists
      // only A during an export, a sound below B finds the page as a parent but not B in its list,
      // and stays silent.
      if (children == nullptr || std::find(children->value.begin(), children->value.end(), e) == children->value.end()) {
        return false;
      }
      e = parent->value;
    }
    return marked;
  }

  // The scene's marks, not a request: a video export plays its page over
  // many ordinary passes, which carry no request, and a frame that only
  // primes the scene leaves the next one uncommitted.
  bool shouldPlay(ecs::Entity block, ecs::Entity page, ecs::Entity scene) const {
    // An export needs all of these together: the scene's mark, the page's mark and a block in the
    // exported branch. Otherwise the page or the block itself must be playing.
    const bool exported = registry.valid(scene) && registry.allOf<scene::ExportSceneTag>(scene) &&
                          registry.valid(page) && registry.allOf<designblocks::VideoExportPageTag>(page) &&
                          inExportedBranch(block);
    const bool playing = exported || (registry.valid(page) && registry.allOf<designblocks::IsPlayingTag>(page)) ||
                         registry.allOf<designblocks::IsPlayingTag>(block);
    // A scene that skips its commit is silent whatever else is playing, so priming a frame makes
    // no noise.
    if (!playing || (registry.valid(scene) && registry.allOf<scene::SkipCommitTag>(scene))) return false;
    return !registry.allOf<designblocks::ExcludedInCurrentPlaybackFrameTag>(block) && !hiddenAbove(block);
  }

  void record(ecs::Entity block, const std::string& uri, std::shared_ptr<const std::uint32_t> sound,
              std::uint32_t decoder, float startTime) {
    // Replacing a record lets go of its share of the old sound. The time starts at 0, and follow()
    // fills it in right after.
    registry.emplaceOrReplace<AudioPlayback>(block, AudioPlayback{uri, std::move(sound), decoder, 0.0f, startTime});
  }

  // A sound made from the container of a file; false when none was made.
  bool makeFileSound(ecs::Entity block, const std::string& uri, const std::shared_ptr<compute::IAVContainer>& media) {
    // Encoded audio goes through a decoder of the codec service, whose errors can turn up later
    // and are polled in follow(). Otherwise the context makes the sound straight from the
    // container's data.
    if (media->hasEncodedAudio()) {
      auto made = makeDecoderSound(services, context, media, uri);
      // The comma runs fail() for its effect and then returns false, which tells playFile to stop.
      if (!made.hasValue()) return fail(block, uri, &made.error()), false;
      record(block, uri, made.value().sound, made.value().decoder, made.value().startTime);
      return true;
    }
    // The sound keeps a share of the container's bytes for as long as it lives.
    const int maxChannels =
        settings::getSettings(services.get<entities::MainEntitiesService>().registry).audioDecoding.maxChannels;
    auto sound = context.createSoundFromData(media->getData(), media->getAudioCodec(), seedOf(uri), maxChannels);
    if (!sound.hasValue()) return fail(block, uri, &sound.error()), false;
    // Decoder 0 stands for none, both for ownSound and for the polling in follow().
    record(block, uri, ownSound(context, sound.value(), nullptr, 0), 0, 0.0f);
    return true;
  }

  // The block's media time from its local time and the sound's length;
  // false when the media has ended. `loop`: how the sound follows a block
  // that loops.
  bool followTime(ecs::Entity block, const AudioPlayback& playback, const designblocks::PlaybackControl& control,
                  SoundLoop& loop) {
    // Cleared first, so that the early returns below hand back a default loop and not the caller's
    // old one.
    loop = {};
    const auto* local = std::as_const(registry).tryGet<designblocks::LocalPlaybackTime>(block);
    // Without a local time, or with a length that cannot be read, the medium does not count as
    // ended and the recorded time stays as it was.
    if (local == nullptr) return true;
    auto length = context.getSoundDuration(*playback.sound);
    if (!length.hasValue()) return true;
    const auto* trim = std::as_const(registry).tryGet<designblocks::Trim>(block);
    const double duration = double(length.value());
    const double t = designblocks::directVideoFrameTime(duration, local->value, control.speed, control.looping, trim);
    const double loops = designblocks::mediaLoopCount(duration, local->value, control.speed, control.looping, trim);
    // A speed that is zero, negative or not finite counts as 1 for the end test.
    const double rate = std::isfinite(control.speed) && control.speed > 0.0f ? double(control.speed) : 1.0;
    const double span = trim != nullptr ? duration * playedTrimLength(*trim) : duration;
    // For a 10 s sound with a played trim length of 0.5, the span is 5 s; at speed 2 the medium
    // ends once the local time reaches 2.5 s. A looping block never ends.
    const bool ended = !control.looping && local->value * rate >= span;
    // Has to come before the patch below: playback refers to the same record, and after the patch
    // the loop counts would be equal and a restart would go unnoticed.
    loop = soundLoopOf(duration, control.looping, trim, loops != playback.loops, playback.audioStartTime, duration);
    registry.patch<AudioPlayback>(block, [t, loops](AudioPlayback& r) {
      r.time = float(t);
      r.loops = loops;
    });
    return !ended;
  }

  void follow(ecs::Entity block, ecs::Entity page, bool play, bool fileSound) {
    const auto& control = std::as_const(registry).get<designblocks::PlaybackControl>(block);
    const AudioPlayback& playback = registry.get<AudioPlayback>(block);
    SoundLoop loop;
    // followTime stands first in the condition so that it runs for stopped blocks as well; their
    // time and loop count have to stay current.
    play = followTime(block, playback, control, loop) && play;
    const AudioPlayback& current = registry.get<AudioPlayback>(block);
    if (current.audioDecoder != 0) {
      // A decoder can fail after its sound was made. The record is then dropped, which frees the
      // sound and the decoder, and the block fails.
      if (auto polled = services.get<codec::CodecService>().pollAudioDecoderErrors(current.audioDecoder);
          !polled.hasValue()) {
        // Copied, because current belongs to the component that the next line removes.
        const std::string uri = current.uri;
        registry.remove<AudioPlayback>(block);
        fail(block, uri, &polled.error());
        return;
      }
    }
    // A negative audio start delays the sound. With a start of -0.5, a media time of 0.2 gives
    // -0.3, so the sound is held at 0 and not played; from 0.5 on it runs.
    const float start = current.time + current.audioStartTime;
    bool muted = control.muted;
    float volume = control.volume;
    // The page's mute and volume reach only sounds made from files; a raw sample buffer follows
    // its own control alone. Volumes multiply: 0.5 on the block and 0.5 on the page give 0.25.
    if (fileSound && registry.valid(page)) {
      if (const auto* pageControl = std::as_const(registry).tryGet<designblocks::PlaybackControl>(page)) {
        muted = muted || pageControl->muted;
        volume *= pageControl->volume;
      }
      muted = muted || (control.speed > 3.0f && registry.allOf<designblocks::VideoFill>(block));
    }
    updateSoundPlayback(services, context, *current.sound, play && start >= 0.0f, muted, std::max(start, 0.0f),
                        volume, control.speed, seekLead, loop);
  }

  void playBuffer(ecs::Entity block, ecs::Entity page, bool play, const std::string& uri, std::uint32_t id) {
    const auto* existing = std::as_const(registry).tryGet<AudioPlayback>(block);
    // The sound is made once per URI; as long as the record matches, a pass only follows the time.
    if (existing == nullptr || existing->uri != uri) {
      auto sound = context.createSoundFromBuffer(services.get<resource::BufferRegistry>(), id, seedOf(uri));
      if (!sound.hasValue()) return fail(block, uri, &sound.error(), false);
      record(block, uri, ownSound(context, sound.value(), nullptr, 0), 0, 0.0f);
    }
    follow(block, page, play, false);
  }

  void playFile(ecs::Entity block, ecs::Entity page, bool play, const std::string& uri) {
    auto& entities = services.get<entities::SceneEntitiesService>();
    // Comes before the load, so that an error left by an earlier URI does not stay on a block that
    // now names another.
    designblocks::BlockStateOps::dropFailureOfOtherResource(entities, block, uri);
    const compute::VideoLoadResult loaded =
        compute::getVideoContainer(services, uri, resource::ResourceLifetime::Referenced);
    designblocks::BlockStateOps::applyResourceState(entities, block, loaded.status.asResource(), uri,
                                                    designblocks::soundFileErrorKind(loaded.status.error));
    // By now the block already shows the state of the load, so a file without a container is
    // simply asked for again in the next pass. A file without audio gets no sound, and that is no
    // failure.
    if (!loaded.value || !loaded.value->hasAudio()) return;
    const auto* existing = std::as_const(registry).tryGet<AudioPlayback>(block);
    if ((existing == nullptr || existing->uri != uri) && !makeFileSound(block, uri, loaded.value)) return;
    follow(block, page, play, true);
  }

  void playBlock(ecs::Entity block) {
    // A copy, so the string stays valid while the calls below add and remove components.
    const std::string uri = registry.get<designblocks::Audio>(block).fileURI;
    const ecs::Entity page = registry.get<designblocks::PageRef>(block).value;
    const ecs::Entity scene = registry.get<scene::SceneRef>(block).value;
    const bool play = shouldPlay(block, page, scene);
    if (uri.size() >= 9 && uri.starts_with("buffer://")) {
      const auto id = resource::parseBufferUri(uri);
      auto bytes = id ? services.get<resource::BufferRegistry>().findBuffer(*id) : nullptr;
      // Nothing was decoded here, so the block fails without a reason and no resource entry is
      // touched.
      if (!bytes) {
        if (auto* logger = services.getService<logger::ILoggerService>()) {
          logger->log(logger::LogLevel::Error, "Invalid buffer URI " + uri);
        }
        return fail(block, uri, nullptr, false);
      }
      // Raw samples are played from the buffer itself. A buffer that holds an encoded file goes on
      // to playFile under the same URI.
      if (holdsRawSamples(*bytes)) return playBuffer(block, page, play, uri, *id);
    }
    playFile(block, page, play, uri);
  }
};

}  // namespace

Result<MediaSound> makeDecoderSound(core::ServiceRegistry& services, audio::AudioContext& context,
                                    const std::shared_ptr<compute::IAVContainer>& media, const std::string& uri) {
  auto& codec = services.get<codec::CodecService>();
  QOR_TRY(const std::uint32_t decoder, codec.createAudioDecoder(media));
  const std::uint32_t rate = codec.getAudioDecoderSampleRate(decoder);
  // The frame count is converted to the decoder's rate: 44100 frames at 44100 Hz become 48000 when
  // it delivers 48000 Hz. The lower bound of 1 keeps a missing rate from dividing by zero.
  const double frames =
      double(media->getAudioFrameCount()) * double(rate) / double(std::max(media->getAudioSampleRate(), 1));
  auto sound = context.createSoundFromDecoder(decoder, rate, std::uint64_t(std::max(frames, 0.0)), codec, seedOf(uri));
  if (!sound.hasValue()) {
    // Nothing owns the decoder until ownSound takes it over, so this path has to free it by hand.
    codec.destroyAudioDecoder(decoder);
    return std::move(sound).error();
  }
  // The decoder drops the frames before a positive start (decoder frame 0
  // is time 0); a negative start (an empty edit) delays the sound.
  const double start = std::min(media->getAudioStartTime(), 0.0);
  return MediaSound{ownSound(context, sound.value(), &codec, decoder), decoder, float(start)};
}

// Bytes with no recognized media type count as raw samples, so playBlock tries to load only known
// formats as files.
bool holdsRawSamples(std::span<const std::uint8_t> bytes) {
  types::Data view;
  // The pointer shares no ownership and frees nothing, so the view may be used only while the
  // caller's bytes live.
  view.bytes = std::shared_ptr<std::byte[]>(std::shared_ptr<std::byte[]>{},
                                            reinterpret_cast<std::byte*>(const_cast<std::uint8_t*>(bytes.data())));
  // The size field holds 32 bits; a larger buffer is clipped instead of wrapping to a small size.
  view.size = std::uint32_t(std::min<std::size_t>(bytes.size(), 0xffffffffu));
  const types::MimeType type = utils::detectMimeType(types::URI(), view);
  return type == types::MimeType::Unknown || type == types::MimeType::None;
}

// Applies the rule of the audio pass to any block with a page and a scene. The answer is also
// false when no audio context is active. The zero seek lead plays no part in it.
bool mediaShouldPlay(core::ServiceRegistry& services, ecs::Entity block) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* page = std::as_const(registry).tryGet<designblocks::PageRef>(block);
  const auto* scene = std::as_const(registry).tryGet<scene::SceneRef>(block);
  if (page == nullptr || scene == nullptr) return false;
  auto* context = activeAudioContext(services);
  if (context == nullptr) return false;
  AudioPass pass{services, registry, *context, 0.0f};
  return pass.shouldPlay(block, page->value, scene->value);
}

audio::AudioContext* activeAudioContext(core::ServiceRegistry& services) {
  auto* service = services.getService<audio::AudioService>();
  return service == nullptr ? nullptr : service->activeContext();
}

void updateAudioBlocks(core::ServiceRegistry& services, audio::AudioContext& context, float seekLead) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // The entities are collected first, because playBlock adds and removes components, which could
  // disturb a view that is still being walked.
  std::vector<ecs::Entity> blocks;
  for (const ecs::Entity block : registry.view<designblocks::Audio, designblocks::PlaybackControl,
                                               designblocks::PageRef, scene::SceneRef>()) {
    blocks.push_back(block);
  }
  AudioPass pass{services, registry, context, seekLead};
  for (const ecs::Entity block : blocks) {
    // Validity is checked when a block's turn comes, as handling the blocks before it may have
    // changed the registry.
    if (registry.valid(block)) pass.playBlock(block);
  }
}

// Turns a trim, given in fractions of the medium, into a window in seconds of the sound. A
// duration of 10 with offset 0.2 and played length 0.5 gives 2 to 7. The window is held, so that
// the sound repeats it by itself, only when it lies within the sound.
SoundLoop soundLoopOf(double duration, bool looping, const designblocks::Trim* trim, bool restarted,
                      double soundStart, double soundDuration) {
  SoundLoop loop;
  loop.restarted = restarted;
  // Written as a negated comparison so that NaN is turned away as well.
  if (!looping || !(duration > 0.0) || !std::isfinite(duration)) return loop;
  const double offset = trim != nullptr ? trim->offset : 0.0;
  const double length = trim != nullptr ? designblocks::playedTrimLength(*trim) : 1.0;
  if (!(length > 0.0) || !std::isfinite(offset) || offset < 0.0 || !std::isfinite(length)) return loop;
  loop.start = offset * duration + soundStart;
  // The window stops at the end of the medium: offset 0.8 with length 0.5 ends at 1.0, not at 1.3.
  loop.end = std::min(offset + length, 1.0) * duration + soundStart;
  if (!(soundDuration > 0.0) || !std::isfinite(soundDuration)) return loop;
  // A window that ends within a millisecond of the sound's end ends there.
  if (loop.end >= soundDuration - 0.001) loop.end = soundDuration;
  // A delayed sound can fail here: with a soundStart of -0.5 and no offset the window begins at
  // -0.5. It is then not held, and updateSoundPlayback seeks after each restart instead.
  loop.held = loop.start >= 0.0 && loop.end <= soundDuration + 0.001 && loop.end > loop.start;
  return loop;
}

void updateSoundPlayback(core::ServiceRegistry& services, audio::AudioContext& context, std::uint32_t sound,
                         bool playing, bool muted, float time, float volume, float speed, float seekLead,
                         const SoundLoop& loop) {
  (void)context.setSoundLooping(sound, loop.held, loop.start, loop.end);
  // Read before any seek or start, because both the choice of seek and the switch further down
  // compare against this state.
  const auto playingNow = context.isSoundPlaying(sound);
  const auto progress = context.getSoundProgress(sound);
  // A position that cannot be read counts as 0.
  const float at = progress.hasValue() ? progress.value() : 0.0f;
  // A sound that started its window again by itself is a window ahead.
  float drift = std::abs(time - at);
  const auto length = float(loop.end - loop.start);
  // For a window from 2 to 7, a block at 2.05 and a sound still at 6.98 are 4.93 apart, but only
  // 0.07 across the loop point, so no seek follows.
  if (loop.held && length > 0.0f) drift = std::min(drift, std::abs(length - drift));
  // A running sound may drift by up to 0.1 s before it is moved, as each seek can be heard. When
  // the medium has started again and the sound does not loop by itself, the much smaller tolerance
  // applies.
  if (playing && playingNow.hasValue() && !playingNow.value()) {
    // A sound that starts is heard from the frame the block shows: the
    // device's first period begins there.
    (void)context.setSoundProgress(sound, time);
  } else if (playing && (drift > 0.1f || (loop.restarted && !loop.held && drift > kRestartTolerance))) {
    (void)context.setSoundProgress(sound, time + seekLead);
  }
  // Only a change of state reaches the device. If the state cannot be read, the sound is left as
  // it is.
  if (playingNow.hasValue() && playingNow.value() != playing) {
    const auto changed = context.setSoundPlaying(sound, playing);
    // Every frame tries the device again; the log and the host's
    // subscribers hear the first failure of each run of them.
    if (!changed.hasValue() && changed.error().contains(ErrorId::AUDIO_DEVICE_RESUME_FAILED) &&
        context.failedDeviceStarts() == 1) {
      if (auto* logger = services.getService<logger::ILoggerService>()) {
        logger->log(logger::LogLevel::Error, changed.error().getMessageText());
      }
      if (auto* events = services.getService<events::EventSubscriptionService>()) {
        events->reportAudioDeviceFailure(changed.error());
      }
    }
  }
  // Muting only sets the volume to 0: the sound runs on and is in the right place when it is heard
  // again.
  const float target = muted ? 0.0f : volume;
  const auto current = context.getSoundVolume(sound);
  if (!current.hasValue() || current.value() != target) (void)context.setSoundVolume(sound, target);
  (void)context.setSoundSpeed(sound, speed);
}

}  // namespace qor::editor

namespace qor::editor {

// Having no active audio context is not an error; there is simply no device to start.
Result<void> startAudioOutputDevice(core::ServiceRegistry& services) {
  audio::AudioContext* context = activeAudioContext(services);
  if (context == nullptr) return {};
  return context->ensureInitialized();
}

void setAppIsPaused(core::ServiceRegistry& services, bool paused) {
  if (auto* main = services.getService<entities::MainEntitiesService>()) {
    // The result is dropped on purpose. The call is there so that the storage has an entry, since
    // size() - 1 would wrap around on an empty one.
    getSingletonComponent<EngineState>(main->registry);
    auto& storage = main->registry.storage<EngineState>();
    main->registry.patch<EngineState>(storage.at(storage.size() - 1),
                                      [paused](EngineState& state) { state.appIsPaused = paused; });
  }
  auto* service = services.getService<audio::AudioService>();
  if (service != nullptr) service->appIsPaused = paused;
  // Resuming only resets the flags. Sounds come back when a later pass finds blocks without a
  // record.
  if (!paused) return;
  if (service != nullptr && service->context()) service->context()->suspendAudioOutputDevice();
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // Clearing the records releases their shares of the sounds, after the output device has been
  // suspended.
  registry.clear<designblocks::AudioPlayback>();
  registry.clear<designblocks::VideoPlayback>();
}

}  // namespace qor::editor
