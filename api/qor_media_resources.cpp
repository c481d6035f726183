// The media file behind a video fill or an audio block: its total duration,
// the trimmed part played, the video's size and audio tracks, and loading
// it ahead of use.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/media_timing.h"
#include "engine/designblocks/model/block_state_tracking.h"
#include "engine/entities/entities_service.h"
#include "engine/media/av_container.h"
#include "engine/media/video_load_service.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/resources/resource_registry.h"

namespace qor {

namespace {

using designblocks::MediaTiming::mediumURI;

template <typename T>
QORResult<T> toQOR(Result<T> result) {
  if (!result.hasValue()) return result.error();
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result.value());
  }
}

entities::SceneEntitiesService& sceneOf(QOR& qor) { return qor.getServices().get<entities::SceneEntitiesService>(); }

bool isBufferURI(const std::string& uri) { return uri.size() > 8 && uri.starts_with("buffer://"); }

// The loaded video of a video fill.
QORResult<std::shared_ptr<compute::IAVContainer>> videoOf(QOR& qor, Block block) {
  auto& entities = sceneOf(qor);
  const ecs::Entity e = toEntity(block);
  if (!entities.registry.valid(e)) return Error(ErrorId::EDITOR_AV_BLOCK_INVALID_WITH_HINT, {{"id", std::int64_t(block)}});
  if (!entities.registry.allOf<designblocks::VideoFillSource>(e)) return Error(ErrorId::EDITOR_AV_OPERATION_VIDEO_ONLY);
  const auto loaded = compute::getVideoContainer(qor.getServices(), mediumURI(entities, e).value_or(std::string()),
                                                 resource::ResourceLifetime::Referenced);
  if (!loaded.value) return Error(ErrorId::EDITOR_VIDEO_NOT_LOADED);
  return loaded.value;
}

// The loaded video of a block that is a video fill or has one.
QORResult<std::shared_ptr<compute::IAVContainer>> videoWithAudio(QOR& qor, Block block, const char* operation) {
  auto& entities = sceneOf(qor);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto& registry = entities.registry;
  ecs::Entity fill = toEntity(block);
  if (!registry.allOf<designblocks::VideoFill>(fill)) {
    const auto* owned = registry.tryGet<designblocks::Fill>(fill);
    fill = owned != nullptr ? owned->value : ecs::nullEntity;
    if (!registry.valid(fill) || !registry.allOf<designblocks::VideoFill>(fill)) {
      return Error(ErrorId::BLOCK_NOT_A_VIDEO_FILL_BLOCK);
    }
  }
  const auto& props = registry.get<designblocks::VideoFill>(fill);
  const std::string uri = !props.fileURI.empty() || props.sourceSet.empty() ? props.fileURI : props.sourceSet.begin()->uri;
  if (uri.empty()) return Error(ErrorId::BLOCK_VIDEO_FILL_NO_URI);
  const auto loaded = compute::getVideoContainer(qor.getServices(), uri, resource::ResourceLifetime::Referenced);
  if (!loaded.value) {
    return Error(ErrorId::BLOCK_VIDEO_RESOURCE_NOT_LOADED_FOR_OPERATION, {{"operation", std::string(operation)}});
  }
  return loaded.value;
}

}  // namespace

QORResult<double> QOR::getAVResourceTotalDuration(Block block) {
  return toQOR(designblocks::MediaTiming::totalDuration(getServices(), toEntity(block)));
}

QORResult<void> QOR::setTrimOffset(Block block, double seconds) {
  return toQOR(designblocks::MediaTiming::setTrimOffset(getServices(), toEntity(block), seconds));
}

QORResult<double> QOR::getTrimOffset(Block block) {
  return toQOR(designblocks::MediaTiming::getTrimOffset(getServices(), toEntity(block)));
}

QORResult<void> QOR::setTrimLength(Block block, double seconds) {
  return toQOR(designblocks::MediaTiming::setTrimLength(getServices(), toEntity(block), seconds));
}

QORResult<double> QOR::getTrimLength(Block block) {
  return toQOR(designblocks::MediaTiming::getTrimLength(getServices(), toEntity(block)));
}

QORResult<std::int32_t> QOR::getVideoWidth(Block block) {
  auto video = videoOf(*this, block);
  if (!video.hasValue()) return video.error();
  return video.value()->getDisplayWidth();
}

QORResult<std::int32_t> QOR::getVideoHeight(Block block) {
  auto video = videoOf(*this, block);
  if (!video.hasValue()) return video.error();
  return video.value()->getDisplayHeight();
}

void QOR::forceLoadAVResource(Block block, std::function<void(const QORResult<void>&)> completion) {
  auto& entities = sceneOf(*this);
  if (auto error = isInvalid(entities, block)) return completion(QORResult<void>(std::move(*error)));
  const ecs::Entity e = toEntity(block);
  auto uri = mediumURI(entities, e);
  if (!uri) return completion(QORResult<void>(Error(ErrorId::EDITOR_AV_OPERATION_BLOCK_TYPE_UNSUPPORTED)));
  if (auto* source = entities.registry.tryGet<designblocks::VideoFillSource>(e); source && source->currentURI.empty()) {
    entities.registry.patch<designblocks::VideoFillSource>(e, [&](designblocks::VideoFillSource& s) { s.currentURI = *uri; });
  }
  if (isBufferURI(*uri)) return completion(QORResult<void>());
  if (uri->empty()) return completion(QORResult<void>(Error(ErrorId::EDITOR_RESOURCE_URI_EMPTY)));
  entities.registry.remove<designblocks::ErrorState>(e);
  compute::requestVideoContainer(
      getServices(), *uri, resource::ResourceLifetime::Referenced,
      [&entities, e, uri = *uri, completion = std::move(completion)](std::shared_ptr<compute::IAVContainer> container) {
        if (container) return completion(QORResult<void>());
        if (entities.registry.valid(e)) {
          resource::Resource failed;
          failed.state = resource::ResourceState::Failed;
          designblocks::BlockStateOps::applyResourceState(entities, e, failed, uri,
                                                          designblocks::BlockErrorType::FILE_FETCH_FAILED);
        }
        completion(QORResult<void>(Error(ErrorId::EDITOR_RESOURCE_LOAD_FAILED, {{"uri", uri}})));
      },
      true);
}

QORResult<bool> QOR::unstable_isAVResourceLoaded(Block block) {
  auto& entities = sceneOf(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  std::string uri;
  if (const auto* source = entities.registry.tryGet<designblocks::VideoFillSource>(e)) uri = source->currentURI;
  else if (const auto* audio = entities.registry.tryGet<designblocks::Audio>(e)) uri = audio->fileURI;
  else return Error(ErrorId::EDITOR_AV_OPERATION_BLOCK_TYPE_UNSUPPORTED);
  if (isBufferURI(uri)) return true;
  if (getServices().get<resource::ResourceRegistry>().findResource(uri) == nullptr) return false;
  return compute::getVideoContainer(getServices(), uri, resource::ResourceLifetime::Referenced).value != nullptr;
}

QORResult<std::int32_t> QOR::getAudioTrackCountFromVideo(Block block) {
  auto video = videoWithAudio(*this, block, "querying audio tracks");
  if (!video.hasValue()) return video.error();
  return video.value()->hasAudio() ? video.value()->getAudioTrackCount() : 0;
}

QORResult<std::vector<AudioTrackInfo>> QOR::getAudioInfoFromVideo(Block block) {
  auto video = videoWithAudio(*this, block, "getting audio info");
  if (!video.hasValue()) return video.error();
  const auto& container = *video.value();
  if (!container.hasAudio()) return Error(ErrorId::BLOCK_NO_AUDIO_TRACKS_IN_VIDEO);
  const std::int32_t count = container.getAudioTrackCount();
  if (count == 0) return Error(ErrorId::BLOCK_NO_AUDIO_TRACKS_FOUND);
  std::vector<AudioTrackInfo> tracks;
  tracks.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) tracks.push_back(container.getAudioTrack(i));
  return tracks;
}

}  // namespace qor
