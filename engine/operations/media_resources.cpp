/*
 * Answers questions about the media file behind a block and loads that file on demand. The queries
 * find a block's URI, look up the container loaded for it and turn a missing one into an error or
 * a false. The forced load is the one that changes the block: it clears the error, requests the
 * container and marks a failure in its callback before it reports. There are two ways to a video:
 * one for blocks that carry a video source themselves, and one that also follows a block to its
 * fill.
 */
#include "engine/operations/media_resources.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/media_timing.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/entities/entities_service.h"
#include "engine/media/av_container.h"
#include "engine/media/load_failure_text.h"
#include "engine/result/error_cause.h"
#include "engine/media/video_load_service.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/resources/resource_registry.h"
#include "engine/result/error_cause.h"
#include "engine/scene/block_checks.h"

namespace qor::operations {

namespace {

using designblocks::MediaTiming::mediumURI;

bool isBufferURI(const std::string& uri) { return uri.size() > 8 && uri.starts_with("buffer://"); }

// "BLOCK.NOT_VALID" unless the block is a live design block that is not
// generated.
std::optional<Error> notValidBlockError(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  if (scene::isKnownBlock(entities, block)) return std::nullopt;
  return Error(ErrorId::BLOCK_NOT_VALID);
}

// Null stands for a video that is not loaded; the callers here test for it and return their own
// error or false.
std::shared_ptr<compute::IAVContainer> loadedVideo(core::ServiceRegistry& services, const std::string& uri) {
  return compute::getVideoContainer(services, uri, resource::ResourceLifetime::Referenced).value;
}

// The loaded video of a video fill.
Result<std::shared_ptr<compute::IAVContainer>> videoOf(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  // The entity is checked before its components are looked at, so a dead one gets its own error
  // with its id in the hint.
  if (!entities.registry.valid(block)) {
    return Error(ErrorId::EDITOR_AV_BLOCK_INVALID_WITH_HINT, {{"id", static_cast<std::int64_t>(block)}});
  }
  if (!entities.registry.allOf<designblocks::VideoFillSource>(block)) return Error(ErrorId::EDITOR_AV_OPERATION_VIDEO_ONLY);
  auto video = loadedVideo(services, mediumURI(entities, block).value_or(std::string()));
  if (!video) return Error(ErrorId::EDITOR_VIDEO_NOT_LOADED);
  return video;
}

// A failed forced load: a file that came but did not decode fails as the
// video load service found it (video or audio decoding; an audio block's
// as a sound that does not decode), whatever the step its load ended in;
// any other failure is a failed fetch.
void markLoadFailed(core::ServiceRegistry& services, entities::SceneEntitiesService& entities, ecs::Entity block,
                    const std::string& uri) {
  // A local resource in the Failed state carries the failure text and error from the load entry to
  // the block. Without an entry the kind stays FILE_FETCH_FAILED and the text comes from
  // loadFailureReason.
  resource::Resource failed;
  failed.state = resource::ResourceState::Failed;
  auto kind = designblocks::BlockErrorType::FILE_FETCH_FAILED;
  if (const auto* entry = services.get<compute::VideoLoadService>().findEntry(uri)) {
    failed.failure = entry->loadState.failure;
    failed.error = entry->loadState.error;
    // UNKNOWN: the kind comes from the entry's error.
    if (failed.error == resource::ResourceError::VideoDecodingFailed ||
        failed.error == resource::ResourceError::AudioDecodingFailed) {
      kind = designblocks::BlockErrorType::UNKNOWN;
    }
    // Without a video source the kind is taken from the error alone and replaces the choice above.
    // This runs before the text is filled in, because that step depends on the final kind.
    if (!entities.registry.allOf<designblocks::VideoFillSource>(block)) kind = designblocks::soundFileErrorKind(failed.error);
  }
  // The reason the fetch gave, when the load state kept none.
  if (kind == designblocks::BlockErrorType::FILE_FETCH_FAILED && failed.failure.empty()) {
    failed.failure = compute::loadFailureReason(services, uri);
  }
  designblocks::BlockStateOps::applyResourceState(entities, block, failed, uri, kind);
}

}  // namespace

Result<VideoSize> getVideoSize(core::ServiceRegistry& services, ecs::Entity block) {
  auto video = videoOf(services, block);
  if (!video.hasValue()) return video.error();
  return VideoSize{video.value()->getDisplayWidth(), video.value()->getDisplayHeight()};
}

void forceLoadAVResource(core::ServiceRegistry& services, ecs::Entity block,
                         std::function<void(const Result<void>&)> completion) {
  // Each path ends in one call of the completion: the early exits make it before this function
  // returns, the rest leave it to the load callback. The callback holds services and entities by
  // reference, so both must outlive the request.
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = notValidBlockError(entities, block)) return completion(Result<void>(std::move(*error)));
  auto uri = mediumURI(entities, block);
  if (!uri) return completion(Result<void>(Error(ErrorId::EDITOR_AV_OPERATION_BLOCK_TYPE_UNSUPPORTED)));
  // isAVResourceLoaded reads currentURI of a video fill, so an empty one is given the medium's URI
  // here; otherwise that query would miss the file this load brings in. It comes before the buffer
  // exit so that buffer media are covered too.
  if (auto* source = entities.registry.tryGet<designblocks::VideoFillSource>(block); source && source->currentURI.empty()) {
    entities.registry.patch<designblocks::VideoFillSource>(block, [&](designblocks::VideoFillSource& s) { s.currentURI = *uri; });
  }
  if (isBufferURI(*uri)) return completion(Result<void>());
  if (uri->empty()) return completion(Result<void>(Error(ErrorId::EDITOR_RESOURCE_URI_EMPTY)));
  // The old error goes before the request: should the callback run during the call, clearing
  // afterwards would wipe the error it had just set.
  entities.registry.remove<designblocks::ErrorState>(block);
  compute::requestVideoContainer(
      services, *uri, resource::ResourceLifetime::Referenced,
      [&services, &entities, block, uri = *uri,
       completion = std::move(completion)](std::shared_ptr<compute::IAVContainer> container) {
        if (container) return completion(Result<void>());
        // A block given another URI meanwhile loads that one: this failure
        // is not its own.
        if (entities.registry.valid(block) && mediumURI(entities, block) == uri) {
          // Just the mark is skipped when the block is gone or has another URI; the completion
          // still gets the failure below.
          markLoadFailed(services, entities, block, uri);
        }
        // A file that did not decode says why (a GIF beyond the frame limit,
        // an MP3 whose tag runs past its end), with the context that tells.
        if (auto failure = compute::videoLoadFailure(services, uri); failure && !failure->entries().empty()) {
          // This branch needs a recorded error with entries, whose chain becomes the reason.
          // Without one, the general error below is used.
          const std::string reason = errorChainText(*failure);
          return completion(Result<void>(Error(ErrorId::ENCODE_RESOURCE_LOAD_FAILED_WITH_REASON,
                                               {{"uri", uri}, {"reason", reason}})));
        }
        // The message names the URI; the reason goes before it, as in the
        // block's error that exports report.
        completion(Result<void>(compute::withContext(Error(ErrorId::EDITOR_RESOURCE_LOAD_FAILED, {{"uri", uri}}),
                                                     compute::loadFailureReason(services, uri))));
      },
      true);
}

Result<bool> isAVResourceLoaded(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = notValidBlockError(entities, block)) return std::move(*error);
  std::string uri;
  if (const auto* source = entities.registry.tryGet<designblocks::VideoFillSource>(block)) {
    // The URI is read from the component itself; for a video fill that is currentURI, which
    // forceLoadAVResource fills in when it is empty.
    uri = source->currentURI;
  } else if (const auto* audio = entities.registry.tryGet<designblocks::Audio>(block)) {
    uri = audio->fileURI;
  } else {
    return Error(ErrorId::EDITOR_AV_OPERATION_BLOCK_TYPE_UNSUPPORTED);
  }
  if (isBufferURI(uri)) return true;
  // A URI without an entry in the resource registry is answered here, without asking for its
  // container.
  if (services.get<resource::ResourceRegistry>().findResource(uri) == nullptr) return false;
  return loadedVideo(services, uri) != nullptr;
}

Result<VideoFillMedium> findVideoFillMedium(core::ServiceRegistry& services, ecs::Entity block, const char* operation) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  const auto& registry = entities.registry;
  ecs::Entity fill = block;
  // The block may be the video fill itself or own one through its Fill component. The owned entity
  // is checked for validity as well, since the reference may be null or name a removed entity.
  if (!registry.allOf<designblocks::VideoFill>(fill)) {
    const auto* owned = registry.tryGet<designblocks::Fill>(fill);
    fill = owned != nullptr ? owned->value : ecs::nullEntity;
    if (!registry.valid(fill) || !registry.allOf<designblocks::VideoFill>(fill)) {
      return Error(ErrorId::BLOCK_NOT_A_VIDEO_FILL_BLOCK);
    }
  }
  const auto& props = registry.get<designblocks::VideoFill>(fill);
  // fileURI wins when it is set; otherwise the first entry of sourceSet is used. With an empty
  // fileURI and sources a and b the result is a. With both empty the expression yields the empty
  // fileURI, which the next line refuses, so begin() is not read on an empty set.
  const std::string uri = !props.fileURI.empty() || props.sourceSet.empty() ? props.fileURI : props.sourceSet.begin()->uri;
  if (uri.empty()) return Error(ErrorId::BLOCK_VIDEO_FILL_NO_URI);
  auto video = loadedVideo(services, uri);
  if (!video) return Error(ErrorId::BLOCK_VIDEO_RESOURCE_NOT_LOADED_FOR_OPERATION, {{"operation", std::string(operation)}});
  // The fill is returned with the video because it can differ from the block that was asked about.
  return VideoFillMedium{fill, std::move(video)};
}

Result<std::int32_t> getAudioTrackCountFromVideo(core::ServiceRegistry& services, ecs::Entity block) {
  auto medium = findVideoFillMedium(services, block, "querying audio tracks");
  if (!medium.hasValue()) return medium.error();
  const auto& video = *medium.value().video;
  // hasAudio decides first, so a video without sound counts 0 whatever its track count says.
  return video.hasAudio() ? video.getAudioTrackCount() : 0;
}

Result<std::vector<AudioTrackInfo>> getAudioInfoFromVideo(core::ServiceRegistry& services, ecs::Entity block) {
  auto medium = findVideoFillMedium(services, block, "getting audio info");
  if (!medium.hasValue()) return medium.error();
  const auto& container = *medium.value().video;
  // Unlike the count, the list treats missing sound as an error. A container that reports audio
  // but holds zero tracks gets a different one, so callers can tell the two apart.
  if (!container.hasAudio()) return Error(ErrorId::BLOCK_NO_AUDIO_TRACKS_IN_VIDEO);
  const std::int32_t count = container.getAudioTrackCount();
  if (count == 0) return Error(ErrorId::BLOCK_NO_AUDIO_TRACKS_FOUND);
  std::vector<AudioTrackInfo> tracks;
  tracks.reserve(static_cast<std::size_t>(count));
  // Tracks keep the container's order, so an index into the list is also the track index.
  for (std::int32_t i = 0; i < count; ++i) tracks.push_back(container.getAudioTrack(i));
  return tracks;
}

}  // namespace qor::operations
