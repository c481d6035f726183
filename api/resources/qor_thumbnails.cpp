// The facade's thumbnails: sequences of video frames and audio waveforms,
// and the JPEG thumbnails and atlases of video fills and pages.
#include <optional>
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_result_flavours.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/thumbnail_generator_service.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"

namespace qor {

namespace {

media::ThumbnailGeneratorService& thumbnails(core::ServiceRegistry& services) {
  return services.get<media::ThumbnailGeneratorService>();
}

// The request's handle; a refused request's error goes to the completion.
template <typename T>
ThumbnailRequest acceptedOr(Result<media::ThumbnailRequestHandle> handle,
                            const std::function<void(QORResult<T>)>& completion) {
  // A handle means that the generator took the request, and its number is what
  // cancelThumbnailSequence later accepts. The completion is not called here in that case; the
  // results come through the callback given to the generator.
  if (handle.hasValue()) return ThumbnailRequest(handle.value());
  completion(QORResult<T>(handle.error()));
  // Zero stands for a refused request. The completion has already run with the error by the time
  // the caller sees this value. T is deduced from the completion, so callers need not name it.
  return 0;
}

// The facade's own refusal of a block that is gone.
std::optional<Error> deadBlock(core::ServiceRegistry& services, Block block) {
  // Both sequence methods run this test before they do anything else with the block, and the
  // component lookup in isAudioOrVideoFill relies on that order.
  if (services.get<entities::SceneEntitiesService>().registry.valid(toEntity(block))) return std::nullopt;
  return Error(ErrorId::EDITOR_AV_BLOCK_INVALID_WITH_HINT, {{"id", std::int64_t(block)}});
}

bool isAudioOrVideoFill(core::ServiceRegistry& services, Block block) {
  return services.get<entities::SceneEntitiesService>()
      .registry.anyOf<designblocks::Audio, designblocks::VideoFill>(toEntity(block));
}

}  // namespace

ThumbnailRequest QORThumbnailsApi::generateVideoThumbnailSequence(
    Block block, std::int32_t thumbnailHeight, double timeBegin, double timeEnd, std::int32_t numberOfFrames,
    std::function<void(QORResult<VideoThumbnailResult>)> completion) {
  auto& services = servicesOf(facade());
  // The comma operator calls the completion first and then returns 0, so a gone block gives the
  // same outcome as a refusal reported by acceptedOr: one error through the completion and no
  // request to cancel.
  if (auto error = deadBlock(services, block)) return completion(std::move(*error)), 0;
  // The completion is copied into the lambda and not moved, because acceptedOr below still needs
  // it to report a refusal.
  auto forward = [completion](std::int32_t index, std::int32_t width, std::int32_t height, Result<types::Data> data) {
    // An error replaces the whole VideoThumbnailResult, so the index and size of the failed frame
    // do not reach the host.
    if (!data.hasValue()) return completion(QORResult<VideoThumbnailResult>(data.error()));
    // Moving the result before reading its value hands over the encoded bytes without copying
    // them. The index travels with each frame, so the host can place it without counting calls.
    completion(VideoThumbnailResult{index, width, height, std::move(data).value()});
  };
  return acceptedOr(thumbnails(services).generateVideoThumbnailSequence(services, toEntity(block), thumbnailHeight,
                                                                       timeBegin, timeEnd, numberOfFrames,
                                                                       std::move(forward)),
                    completion);
}

ThumbnailRequest QORThumbnailsApi::generateAudioThumbnailSequence(
    Block block, std::int32_t samplesPerChunk, double timeBegin, double timeEnd, std::int32_t numberOfSamples,
    std::int32_t numberOfChannels, std::function<void(QORResult<AudioThumbnailResult>)> completion) {
  auto& services = servicesOf(facade());
  if (auto error = deadBlock(services, block)) return completion(std::move(*error)), 0;
  // The smallest accepted chunk is one sample: 1 passes, while 0 and -5 end here with an error.
  // The tests run in a fixed order, so a gone block with 0 samples reports the block and not the
  // sample count.
  if (samplesPerChunk < 1) return completion(Error(ErrorId::EDITOR_THUMBNAIL_SAMPLES_INVALID)), 0;
  // This must follow the deadBlock test, since it looks up components on the entity. A live block
  // that has neither Audio nor VideoFill is refused before the generator is asked.
  if (!isAudioOrVideoFill(services, block)) return completion(Error(ErrorId::EDITOR_AV_OPERATION_AUDIO_OR_VIDEO_FILL)), 0;
  // Works like the video version: the completion is copied for acceptedOr, an error replaces the
  // result, and the vector of floats is moved out together with its chunk index.
  auto forward = [completion](std::int32_t index, Result<std::vector<float>> values) {
    if (!values.hasValue()) return completion(QORResult<AudioThumbnailResult>(values.error()));
    completion(AudioThumbnailResult{index, std::move(values).value()});
  };
  return acceptedOr(thumbnails(services).generateAudioThumbnailSequence(services, toEntity(block), samplesPerChunk,
                                                                       timeBegin, timeEnd, numberOfSamples,
                                                                       numberOfChannels, std::move(forward)),
                    completion);
}

void QORThumbnailsApi::cancelThumbnailSequence(ThumbnailRequest request) {
  // Rebuilds the generator's handle from the plain number that acceptedOr gave the host. The
  // number must therefore come from a generate call on the same facade.
  thumbnails(servicesOf(facade())).cancelRequest(media::ThumbnailRequestHandle(request));
}

void QORThumbnailsApi::getVideoFillThumbnail(Block fill, std::int32_t thumbnailHeight,
                                             std::function<void(QORResult<types::Data>)> completion) {
  auto& services = servicesOf(facade());
  // This request and the two atlas requests below return no number, so there is nothing to give to
  // cancelThumbnailSequence. They also make no block check here; whatever the generator reports
  // reaches the host through the completion that facadeCompletion wraps.
  thumbnails(services).getVideoFillThumbnail(services, toEntity(fill), thumbnailHeight,
                                             facadeCompletion<types::Data>(std::move(completion)));
}

void QORThumbnailsApi::getVideoFillThumbnailAtlas(Block fill, std::int32_t columns, std::int32_t rows,
                                                  std::int32_t thumbnailHeight,
                                                  std::function<void(QORResult<types::Data>)> completion) {
  auto& services = servicesOf(facade());
  thumbnails(services).getVideoFillThumbnailAtlas(services, toEntity(fill), columns, rows, thumbnailHeight,
                                                  facadeCompletion<types::Data>(std::move(completion)));
}

void QORThumbnailsApi::getPageThumbnailAtlas(Block page, std::int32_t columns, std::int32_t rows,
                                             std::int32_t thumbnailHeight,
                                             std::function<void(QORResult<types::Data>)> completion) {
  auto& services = servicesOf(facade());
  // The page goes through the same entity conversion as a fill. Only the generator method called
  // separates this from the fill atlas.
  thumbnails(services).getPageThumbnailAtlas(services, toEntity(page), columns, rows, thumbnailHeight,
                                             facadeCompletion<types::Data>(std::move(completion)));
}

}  // namespace qor
