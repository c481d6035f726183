#include "engine/export/thumbnail_generator_service.h"

#include <cmath>
#include <limits>
#include <list>
#include <optional>
#include <source_location>
#include <string_view>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/scene_replacement_watch.h"
#include "engine/export/thumbnail_job.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/scene/scene_replacement.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"
#include "engine/types/id_counter.h"

namespace qor::media {

namespace {

// Shared by every engine of the process, video and audio alike; past its
// last handle a request is refused.
types::IdCounter<ThumbnailRequestHandle> handleCounter;

bool validRange(double timeBegin, double timeEnd) { return timeBegin >= 0.0 && timeBegin <= timeEnd; }

ecs::Registry& sceneRegistry(core::ServiceRegistry& services) {
  return services.get<entities::SceneEntitiesService>().registry;
}

const settings::ThumbnailSettings& limitsOf(core::ServiceRegistry& services) {
  return settings::getSettings(services.get<entities::MainEntitiesService>().registry).thumbnails;
}

// Frames of a sequence or cells of an atlas within "thumbnails/maxFrames".
std::optional<Error> checkFrameCount(core::ServiceRegistry& services, std::int64_t count, std::string_view what,
                                     std::source_location location = std::source_location::current()) {
  return settings::checkSettingLimit(limitsOf(services).maxFrames, "thumbnails/maxFrames", what, count, location);
}

}  // namespace

// A sequence (with its handle) or a one-shot image (handle 0), and the
// scene's replacements when it was asked for.
struct SequenceRequest {
  ThumbnailRequestHandle handle = 0;
  bool cancelled = false;
  std::unique_ptr<exports::ThumbnailJob> job;
  ecs::Entity block = ecs::nullEntity;
  std::uint64_t sceneReplacements = 0;
};

struct ThumbnailGeneratorService::PendingRequests {
  std::list<SequenceRequest> videoRequests;
  std::list<SequenceRequest> audioRequests;
  // Sequences whose work goes on elsewhere, watched until they end.
  std::list<SequenceRequest> handedOver;
  std::list<SequenceRequest> images;
};

static SequenceRequest newRequest(core::ServiceRegistry& services, ThumbnailRequestHandle handle, ecs::Entity block,
                               std::unique_ptr<exports::ThumbnailJob> job) {
  return {handle, false, std::move(job), block, scene::sceneReplacementCount(services)};
}

// A cancelled request's job is cancelled; one whose scene a load or a new
// scene replaced since it was asked for ends with an error (a block of the
// new scene may have its block's id); any other steps. True when the
// request has ended.
static bool advance(SequenceRequest& request, core::ServiceRegistry& services) {
  if (request.cancelled) {
    request.job->cancel(services);
    return true;
  }
  if (scene::sceneReplacementCount(services) != request.sceneReplacements) {
    request.job->end(services, exports::replacedSceneError(request.block));
    return true;
  }
  return request.job->step(services);
}

// The front request advances; it leaves the queue when it ends or when its
// work goes on elsewhere.
static void advanceFront(std::list<SequenceRequest>& queue, std::list<SequenceRequest>& handedOver,
                         core::ServiceRegistry& services) {
  if (queue.empty()) return;
  SequenceRequest& front = queue.front();
  if (advance(front, services)) {
    queue.pop_front();
  } else if (front.job->leavesQueue()) {
    handedOver.splice(handedOver.end(), queue, queue.begin());
  }
}

ThumbnailGeneratorService::ThumbnailGeneratorService() : pending_(std::make_unique<PendingRequests>()) {}
ThumbnailGeneratorService::~ThumbnailGeneratorService() = default;

Result<ThumbnailRequestHandle> ThumbnailGeneratorService::generateVideoThumbnailSequence(
    core::ServiceRegistry& services, ecs::Entity entity, std::int32_t height, double timeBegin, double timeEnd,
    std::int32_t numberOfFrames, VideoThumbnailCallback callback) {
  auto& registry = sceneRegistry(services);
  if (!registry.valid(entity)) return Error(ErrorId::MEDIA_BLOCK_NOT_VALID);
  if (height < 1) return Error(ErrorId::MEDIA_THUMBNAIL_HEIGHT_INVALID);
  if (numberOfFrames < 1) return Error(ErrorId::MEDIA_FRAME_COUNT_INVALID);
  if (auto refused = checkFrameCount(services, numberOfFrames, "The number of frames")) return std::move(*refused);
  if (!validRange(timeBegin, timeEnd)) return Error(ErrorId::MEDIA_NEGATIVE_TIME_RANGE);
  if (!registry.allOf<designblocks::VideoFill>(entity) && registry.allOf<designblocks::RenderBlockTag>(entity)) {
    return Error(ErrorId::MEDIA_OPERATION_UNSUPPORTED_FOR_BLOCK);
  }
  const auto handle = handleCounter.take();
  if (!handle) return types::idsUsedUp("thumbnail request", std::uint64_t(handleCounter.last()));
  pending_->videoRequests.push_back(newRequest(
      services, *handle, entity,
      exports::makeVideoSequenceJob(entity, height, {timeBegin, timeEnd, numberOfFrames}, std::move(callback))));
  return *handle;
}

Result<ThumbnailRequestHandle> ThumbnailGeneratorService::generateAudioThumbnailSequence(
    core::ServiceRegistry& services, ecs::Entity entity, std::int32_t samplesPerChunk, double timeBegin,
    double timeEnd, std::int32_t numberOfSamples, std::int32_t numberOfChannels, AudioThumbnailCallback callback) {
  auto& registry = sceneRegistry(services);
  if (!registry.valid(entity) || !registry.anyOf<designblocks::Audio, designblocks::VideoFill>(entity)) {
    return Error(ErrorId::MEDIA_BLOCK_NOT_AUDIO_OR_VIDEO_FILL);
  }
  if (samplesPerChunk < 1) return Error(ErrorId::MEDIA_SAMPLES_PER_CHUNK_INVALID);
  if (!validRange(timeBegin, timeEnd)) return Error(ErrorId::MEDIA_NEGATIVE_TIME_RANGE);
  if (numberOfSamples < 1) return Error(ErrorId::MEDIA_SAMPLE_COUNT_INVALID);
  if (numberOfChannels != 1 && numberOfChannels != 2) return Error(ErrorId::MEDIA_CHANNEL_COUNT_INVALID);
  const settings::ThumbnailSettings& limits = limitsOf(services);
  if (auto refused = settings::checkSettingLimit(limits.maxSamplesPerChunk, "thumbnails/maxSamplesPerChunk",
                                                 "The number of samples per chunk", samplesPerChunk)) {
    return std::move(*refused);
  }
  if (auto refused = settings::checkSettingLimit(limits.maxWaveformSamples, "thumbnails/maxWaveformSamples",
                                                 "The number of samples", numberOfSamples)) {
    return std::move(*refused);
  }
  const auto handle = handleCounter.take();
  if (!handle) return types::idsUsedUp("thumbnail request", std::uint64_t(handleCounter.last()));
  pending_->audioRequests.push_back(newRequest(services, *handle, entity,
                                            exports::makeWaveformJob(entity, samplesPerChunk,
                                                                     {timeBegin, timeEnd, numberOfSamples},
                                                                     numberOfChannels, std::move(callback))));
  return *handle;
}

void ThumbnailGeneratorService::cancelRequest(ThumbnailRequestHandle handle) {
  for (auto* queue : {&pending_->videoRequests, &pending_->audioRequests, &pending_->handedOver}) {
    for (SequenceRequest& request : *queue) {
      if (request.handle == handle) {
        request.cancelled = true;
        return;
      }
    }
  }
}

void ThumbnailGeneratorService::getVideoFillThumbnail(core::ServiceRegistry& services, ecs::Entity fill,
                                                      std::int32_t height, ThumbnailImageCallback callback) {
  auto& registry = sceneRegistry(services);
  if (!registry.valid(fill) || !registry.allOf<designblocks::VideoFill>(fill)) {
    return callback(Error(ErrorId::MEDIA_BLOCK_NOT_VIDEO_FILL));
  }
  if (height < 0) return callback(Error(ErrorId::MEDIA_THUMBNAIL_HEIGHT_INVALID));
  startImage(services, fill, exports::makeFillThumbnailJob(fill, height, std::move(callback)));
}

void ThumbnailGeneratorService::getVideoFillThumbnailAtlas(core::ServiceRegistry& services, ecs::Entity fill,
                                                           std::int32_t columns, std::int32_t rows,
                                                           std::int32_t height, ThumbnailImageCallback callback) {
  auto& registry = sceneRegistry(services);
  if (!registry.valid(fill) || !registry.allOf<designblocks::VideoFill>(fill)) {
    return callback(Error(ErrorId::MEDIA_BLOCK_NOT_VIDEO_FILL));
  }
  auto cells = exports::atlasCellCount(columns, rows);
  if (!cells.hasValue()) return callback(cells.error());
  if (auto refused = checkFrameCount(services, cells.value(), "The number of cells")) return callback(std::move(*refused));
  startImage(services, fill, exports::makeFillAtlasJob(fill, columns, rows, height, std::move(callback)));
}

void ThumbnailGeneratorService::getPageThumbnailAtlas(core::ServiceRegistry& services, ecs::Entity page,
                                                      std::int32_t columns, std::int32_t rows, std::int32_t height,
                                                      ThumbnailImageCallback callback) {
  auto& registry = sceneRegistry(services);
  if (!registry.valid(page) || !registry.allOf<designblocks::PageTag>(page)) {
    return callback(Error(ErrorId::MEDIA_BLOCK_NOT_A_PAGE));
  }
  auto cells = exports::atlasCellCount(columns, rows);
  if (!cells.hasValue()) return callback(cells.error());
  if (auto refused = checkFrameCount(services, cells.value(), "The number of cells")) return callback(std::move(*refused));
  if (height < 1) return callback(Error(ErrorId::MEDIA_THUMBNAIL_HEIGHT_INVALID));
  startImage(services, page, exports::makePageAtlasJob(page, columns, rows, height, std::move(callback)));
}

void ThumbnailGeneratorService::startImage(core::ServiceRegistry& services, ecs::Entity block,
                                           std::unique_ptr<exports::ThumbnailJob> job) {
  SequenceRequest image = newRequest(services, 0, block, std::move(job));
  if (!image.job->step(services)) pending_->images.push_back(std::move(image));
}

bool ThumbnailGeneratorService::hasPendingRequests() const {
  return !pending_->videoRequests.empty() || !pending_->audioRequests.empty() || !pending_->handedOver.empty() ||
         !pending_->images.empty();
}

void ThumbnailGeneratorService::handlePendingThumbnailRequests(core::ServiceRegistry& services) {
  if (stepping_) return;
  stepping_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{stepping_};
  // Sequences handed over before this step are watched first.
  for (auto it = pending_->handedOver.begin(); it != pending_->handedOver.end();) {
    it = advance(*it, services) ? pending_->handedOver.erase(it) : std::next(it);
  }
  for (auto* queue : {&pending_->videoRequests, &pending_->audioRequests}) advanceFront(*queue, pending_->handedOver, services);
  // Images started during this step wait for the next one.
  const std::size_t count = pending_->images.size();
  auto it = pending_->images.begin();
  for (std::size_t i = 0; i < count; ++i) {
    it = advance(*it, services) ? pending_->images.erase(it) : std::next(it);
  }
}

}  // namespace qor::media

namespace qor::exports {

Result<std::int32_t> atlasCellCount(std::int32_t columns, std::int32_t rows) {
  if (columns < 1 || rows < 1) return Error(ErrorId::MEDIA_GRID_DIMENSIONS_INVALID);
  const std::int64_t cells = std::int64_t(columns) * std::int64_t(rows);
  if (cells > std::numeric_limits<std::int32_t>::max()) return Error(ErrorId::MEDIA_GRID_DIMENSIONS_INVALID);
  return std::int32_t(cells);
}

}  // namespace qor::exports
