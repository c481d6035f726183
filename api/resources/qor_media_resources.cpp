// The media file behind a video fill or an audio block: its total duration,
// the trimmed part played, the video's size and audio tracks, and loading
// it ahead of use (engine/designblocks/actions/media_timing.h and
// engine/operations/media_resources.h).
#include <cstdint>
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_result_flavours.h"
#include "api/base/qor_services.h"
#include "engine/designblocks/actions/media_timing.h"
#include "engine/media/av_container.h"
#include "engine/operations/block_timing.h"
#include "engine/operations/media_resources.h"

namespace qor {

// The timing helpers return engine results; toFacadeResult turns them into the type the host
// receives, for errors as well as values.
QORResult<double> QORMediaApi::getAVResourceTotalDuration(Block block) {
  return toFacadeResult(designblocks::MediaTiming::totalDuration(servicesOf(facade()), toEntity(block)));
}

QORResult<void> QORMediaApi::setTrimOffset(Block block, double seconds) {
  return toFacadeResult(designblocks::MediaTiming::setTrimOffset(servicesOf(facade()), toEntity(block), seconds));
}

QORResult<double> QORMediaApi::getTrimOffset(Block block) {
  return toFacadeResult(designblocks::MediaTiming::getTrimOffset(servicesOf(facade()), toEntity(block)));
}

// Goes through the operations layer, whereas the trim offset and the reading of the length use
// MediaTiming directly. Keep this when changing one of them, as the paths are not interchangeable
// by their calls alone.
QORResult<void> QORMediaApi::setTrimLength(Block block, double seconds) {
  return toFacadeResult(operations::setTrimLength(servicesOf(facade()), toEntity(block), seconds));
}

QORResult<double> QORMediaApi::getTrimLength(Block block) {
  return toFacadeResult(designblocks::MediaTiming::getTrimLength(servicesOf(facade()), toEntity(block)));
}

// Width and height come from one size query, which each of the two getters runs in full. The error
// check must come before value() is read.
QORResult<std::int32_t> QORMediaApi::getVideoWidth(Block block) {
  auto size = operations::getVideoSize(servicesOf(facade()), toEntity(block));
  if (!size.hasValue()) return size.error();
  return size.value().width;
}

QORResult<std::int32_t> QORMediaApi::getVideoHeight(Block block) {
  auto size = operations::getVideoSize(servicesOf(facade()), toEntity(block));
  if (!size.hasValue()) return size.error();
  return size.value().height;
}

// Nothing is returned, so the host learns of success or failure through the completion, which is
// wrapped to receive a facade result.
void QORMediaApi::forceLoadAVResource(Block block, std::function<void(const QORResult<void>&)> completion) {
  operations::forceLoadAVResource(servicesOf(facade()), toEntity(block), facadeCompletion<void>(std::move(completion)));
}

// Only asks about the current state; forceLoadAVResource is the call that requests loading.
QORResult<bool> QORMediaApi::unstable_isAVResourceLoaded(Block block) {
  return toFacadeResult(operations::isAVResourceLoaded(servicesOf(facade()), toEntity(block)));
}

QORResult<std::int32_t> QORMediaApi::getAudioTrackCountFromVideo(Block block) {
  return toFacadeResult(operations::getAudioTrackCountFromVideo(servicesOf(facade()), toEntity(block)));
}

// Gives one list for the block's video, while getAudioTrackCountFromVideo asks a separate
// operation for the number alone.
QORResult<std::vector<AudioTrackInfo>> QORMediaApi::getAudioInfoFromVideo(Block block) {
  return toFacadeResult(operations::getAudioInfoFromVideo(servicesOf(facade()), toEntity(block)));
}

}  // namespace qor
