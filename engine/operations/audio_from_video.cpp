/*
 * Copies audio tracks out of a loaded video into buffers and builds an audio block around each
 * copy. Both entry points find the video first and then go through audioBlockFor, which validates
 * the track, reserves a buffer, registers its URI as audio, creates the block and adds the undo
 * step. When the packets of the track have not arrived yet, the block is made around an empty
 * buffer and fillOnceArrived keeps putting itself back on the command queue until it can write the
 * file or has to give up. The source block is muted last, and only when the extraction succeeded.
 */
#include "engine/operations/audio_from_video.h"

#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/media_timing.h"
#include "engine/entities/entities_service.h"
#include "engine/history/undo_steps.h"
#include "engine/logger/logger_service.h"
#include "engine/media/av_container.h"
#include "engine/media/mp4_audio_track_writer.h"
#include "engine/media/streamed_samples.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/operations/block_lifecycle.h"
#include "engine/operations/block_timing.h"
#include "engine/operations/media_resources.h"
#include "engine/resources/buffer_operations.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/buffer_uri.h"
#include "engine/resources/resource_registry.h"

namespace qor::operations {

namespace {

// Goes into the errors of the video lookup and of a lost stream, so that both name the same
// operation.
constexpr const char* kOperation = "extracting audio";

// The extracted file is an M4A whatever the bytes sniff as.
void recordAsAudio(core::ServiceRegistry& services, const std::string& uri) {
  // The MIME type can only be set on a loaded resource, so the same lambda either runs at once or
  // is handed to the request as its callback. It holds its own copy of the URI because it may run
  // after this function has returned.
  auto& resources = services.get<resource::ResourceRegistry>();
  auto markLoaded = [&resources, uri](const resource::Resource& loaded) {
    // A load that ended in another state is left as it is, so a failure is not overwritten by a
    // record that looks loaded.
    if (loaded.state != resource::ResourceState::Ready) return;
    // The callback gets a const resource, so the change is made on a copy that then replaces the
    // entry under the same URI.
    resource::Resource copy = loaded;
    copy.mimeType = types::MimeType::AudioMp4;
    resources.setResource(uri, copy);
  };
  resource::Resource current = resources.getResource(services, uri, resource::ResourceLifetime::Referenced, false);
  if (current.state == resource::ResourceState::Ready) return markLoaded(current);
  resources.requestResource(uri, resource::ResourceLifetime::Referenced, markLoaded, false);
}

// The part of the video the fill plays. An untrimmed fill has none to copy:
// its audio block keeps the track's own duration.
void copyTrim(core::ServiceRegistry& services, ecs::Entity fill, ecs::Entity audio) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* trim = registry.tryGet<designblocks::Trim>(fill);
  // A length of 0 or less, or of 1 or more, counts as the whole video. Offset 0 with length 1
  // therefore copies nothing, while offset 0 with length 0.5, or offset 0.2 with length 1, goes on
  // to the copy.
  if (trim == nullptr || (trim->offset <= 0.0 && (trim->length <= 0.0 || trim->length >= 1.0))) return;
  // Both values are read before either is written, so a failed read leaves the audio block
  // untrimmed instead of half trimmed. The results of the two writes are dropped: a trim that
  // cannot be set does not fail the extraction.
  auto offset = designblocks::MediaTiming::getTrimOffset(services, fill);
  auto length = designblocks::MediaTiming::getTrimLength(services, fill);
  if (!offset.hasValue() || !length.hasValue()) return;
  (void)designblocks::MediaTiming::setTrimOffset(services, audio, offset.value());
  (void)setTrimLength(services, audio, length.value());
}

void mute(core::ServiceRegistry& services, ecs::Entity block) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // A block without playback control is left alone silently, since patch needs the component to be
  // there.
  if (!registry.allOf<designblocks::PlaybackControl>(block)) return;
  registry.patch<designblocks::PlaybackControl>(block, [](designblocks::PlaybackControl& c) { c.muted = true; });
}

// Copies the track into the buffer once the bytes of its packets have
// arrived (a video read by ranges), asking for them over the next updates.
// A stream that fails, or a copy that fails, destroys the buffer: its
// audio block then fails to load.
void fillOnceArrived(core::ServiceRegistry& services, std::shared_ptr<const compute::IAVContainer> video,
                     std::int32_t track, std::uint32_t buffer) {
  auto& buffers = services.get<resource::BufferRegistry>();
  // The buffer can be gone by the time a deferred call runs, for instance because audioBlockFor
  // destroyed it when the block could not be created. This test ends the chain of retries in that
  // case.
  if (!buffers.findBuffer(buffer)) return;
  // The range from 0 to infinity covers the whole track, so nothing is written until all of its
  // packets are there.
  const media::SampleArrival arrival =
      media::awaitTrackPackets(*video, track, 0.0, std::numeric_limits<double>::infinity());
  if (arrival == media::SampleArrival::Coming) {
    // The lambda shares ownership of the video, which keeps the container alive between updates.
    // It is mutable because it moves that pointer on into the next call, so each queued function
    // is good for one run.
    auto again = [&services, video = std::move(video), track, buffer]() mutable {
      fillOnceArrived(services, std::move(video), track, buffer);
    };
    services.get<commands::CommandQueue>().defer(commands::ExecuteFunction{std::move(again)},
                                                 services.get<entities::MainEntitiesService>());
    return;
  }
  // A lost stream is turned into an error result here, so that it takes the same path of logging
  // and destroying the buffer as a failed copy.
  auto bytes = arrival == media::SampleArrival::Here ? media::extractAudioTrack(*video, track)
                                                     : Result<std::vector<std::uint8_t>>(
                                                           makeError(ErrorId::ENCODE_AUDIO_CHUNK_READ_FAILED));
  if (!bytes.hasValue()) {
    // The logger is optional: without one the failure is still handled, just not reported.
    if (auto* logger = services.getService<logger::ILoggerService>()) {
      logger->log(logger::LogLevel::Error, "Could not copy the audio track of the video: " + bytes.error().getMessage());
    }
    buffers.destroyBuffer(buffer);
    return;
  }
  buffers.writeBuffer(buffer, [&bytes](resource::BufferBytes& target) { target.assign(bytes->begin(), bytes->end()); });
}

Result<ecs::Entity> audioBlockFor(core::ServiceRegistry& services, const VideoFillMedium& medium, std::int32_t trackIndex,
                                  bool withTrim) {
  const compute::IAVContainer& video = *medium.video;
  if (!video.hasAudio()) return makeError(ErrorId::BLOCK_NO_AUDIO_TRACKS_IN_VIDEO);
  // Tracks of other containers count as zero, which makes every index out of bounds for them. With
  // 2 tracks the indexes 0 and 1 pass and 2 is refused with a max of 1; with none the reported max
  // is -1.
  const bool mp4 = video.getContainerType() == compute::AVContainerType::MP4;
  const std::int32_t count = mp4 ? video.getAudioTrackCount() : 0;
  if (trackIndex < 0 || trackIndex >= count) {
    return makeError(ErrorId::BLOCK_AUDIO_TRACK_INDEX_OUT_OF_BOUNDS, {{"index", std::int64_t(trackIndex)},
                                                                      {"max", std::int64_t(count) - 1}});
  }
  const media::SampleArrival arrival =
      media::awaitTrackPackets(video, trackIndex, 0.0, std::numeric_limits<double>::infinity());
  // A lost stream is refused before a buffer or block exists, so there is nothing to take back.
  if (arrival == media::SampleArrival::Lost) {
    return makeError(ErrorId::BLOCK_VIDEO_RESOURCE_NOT_LOADED_FOR_OPERATION, {{"operation", std::string(kOperation)}});
  }
  auto& buffers = services.get<resource::BufferRegistry>();
  // Asks whether one more buffer would still fit, before any is created.
  if (auto refused = resource::checkBufferCount(services, buffers.bufferCount() + 1)) return std::move(*refused);
  std::uint32_t id = 0;
  if (arrival == media::SampleArrival::Here) {
    // The copy is made before the buffer is created, so a failed copy leaves no empty buffer
    // behind.
    auto bytes = media::extractAudioTrack(video, trackIndex);
    if (!bytes.hasValue()) return bytes.error();
    id = buffers.createBuffer();
    buffers.writeBuffer(id, [&bytes](resource::BufferBytes& target) { target.assign(bytes->begin(), bytes->end()); });
  } else {
    // The block loads once its buffer has the file.
    id = buffers.createBuffer();
    // Takes the shared pointer of the medium and not the local reference, because the filling may
    // outlast this call.
    fillOnceArrived(services, medium.video, trackIndex, id);
  }
  const std::string uri = resource::bufferUri(id);
  recordAsAudio(services, uri);
  auto block = createBlock(services, "//velmar.qor/audio");
  if (!block.hasValue()) {
    // No block will refer to the buffer now. A filling still on the queue finds it gone and stops.
    buffers.destroyBuffer(id);
    return block.error();
  }
  const ecs::Entity audio = block.value();
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  registry.patch<designblocks::Audio>(audio, [&uri](designblocks::Audio& props) { props.fileURI = uri; });
  const AudioTrackInfo track = video.getAudioTrack(trackIndex);
  // The duration comes from the track's description and not from the copied file, so the block has
  // it even while its buffer is empty.
  registry.emplaceOrReplace<designblocks::Duration>(audio, track.audioDuration);
  if (withTrim) copyTrim(services, medium.fill, audio);
  // A track without a name leaves the block with the name it was created with.
  if (!track.trackName.empty() && registry.allOf<designblocks::CommonDesignBlockProps>(audio)) {
    registry.patch<designblocks::CommonDesignBlockProps>(
        audio, [&track](designblocks::CommonDesignBlockProps& props) { props.name = track.trackName; });
  }
  (void)editor::addUndoStep(services);
  return audio;
}

}  // namespace

Result<ecs::Entity> createAudioFromVideo(core::ServiceRegistry& services, ecs::Entity block, std::int32_t trackIndex,
                                         const AudioFromVideoOptions& options) {
  auto medium = findVideoFillMedium(services, block, kOperation);
  if (!medium.hasValue()) return medium.error();
  auto audio = audioBlockFor(services, medium.value(), trackIndex, options.copyTrim);
  // The source stays audible when no audio block was made to replace its sound.
  if (audio.hasValue() && options.muteSourceBlock) mute(services, block);
  return audio;
}

Result<std::vector<ecs::Entity>> createAudiosFromVideo(core::ServiceRegistry& services, ecs::Entity block,
                                                       const AudioFromVideoOptions& options) {
  auto medium = findVideoFillMedium(services, block, kOperation);
  if (!medium.hasValue()) return medium.error();
  const compute::IAVContainer& video = *medium.value().video;
  if (!video.hasAudio()) return makeError(ErrorId::BLOCK_NO_AUDIO_TRACKS_IN_VIDEO);
  const std::int32_t count = video.getContainerType() == compute::AVContainerType::MP4 ? video.getAudioTrackCount() : 0;
  // Also reached for a container other than MP4 that does have audio, since its count was set to 0
  // above.
  if (count == 0) return makeError(ErrorId::BLOCK_NO_AUDIO_TRACKS_FOUND);
  // Each track takes a buffer: all of them or none.
  const std::size_t buffers = services.get<resource::BufferRegistry>().bufferCount() + std::size_t(count);
  // With 10 buffers in use and 3 tracks, room for 13 is checked here, before the first block is
  // made.
  if (auto refused = resource::checkBufferCount(services, buffers)) return std::move(*refused);
  std::vector<ecs::Entity> blocks;
  blocks.reserve(std::size_t(count));
  for (std::int32_t track = 0; track < count; ++track) {
    auto audio = audioBlockFor(services, medium.value(), track, options.copyTrim);
    if (!audio.hasValue()) {
      // The results of destroying are ignored, so that the caller gets the error that stopped the
      // loop.
      for (const ecs::Entity made : blocks) (void)destroy(services, made);
      return audio.error();
    }
    blocks.push_back(audio.value());
  }
  if (options.muteSourceBlock) mute(services, block);
  return blocks;
}

}  // namespace qor::operations
