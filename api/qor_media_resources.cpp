// The media file behind a video fill or an audio block: its total duration,
// the trimmed part played, the video's size and audio tracks, and loading
// it ahead of use (engine/designblocks/actions/media_timing.h and
// engine/operations/media_resources.h).
#include <cstdint>
#include <utility>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "api/qor_result_flavours.h"
#include "engine/designblocks/actions/media_timing.h"
#include "engine/media/av_container.h"
#include "engine/operations/block_timing.h"
#include "engine/operations/media_resources.h"

namespace qor {

// As in most of this file, the engine's result, value or error, goes through toFacadeResult and
// nothing is checked beforehand.
QORResult<double> QOR::getAVResourceTotalDuration(Block block) {
  return toFacadeResult(designblocks::MediaTiming::totalDuration(getServices(), toEntity(block)));
}

QORResult<void> QOR::setTrimOffset(Block block, double seconds) {
  return toFacadeResult(designblocks::MediaTiming::setTrimOffset(getServices(), toEntity(block), seconds));
}

QORResult<double> QOR::getTrimOffset(Block block) {
  return toFacadeResult(designblocks::MediaTiming::getTrimOffset(getServices(), toEntity(block)));
}

// Goes through the operations layer, while the other three trim methods call MediaTiming directly;
// a change to how trimming is set has to look in both places.
QORResult<void> QOR::setTrimLength(Block block, double seconds) {
  return toFacadeResult(operations::setTrimLength(getServices(), toEntity(block), seconds));
}

QORResult<double> QOR::getTrimLength(Block block) {
  return toFacadeResult(designblocks::MediaTiming::getTrimLength(getServices(), toEntity(block)));
}

// The engine reports width and height together, so this and getVideoHeight each ask for the whole
// size and keep one half. An error from the size query is returned as it is.
QORResult<std::int32_t> QOR::getVideoWidth(Block block) {
  auto size = operations::getVideoSize(getServices(), toEntity(block));
  if (!size.hasValue()) return size.error();
  return size.value().width;
}

QORResult<std::int32_t> QOR::getVideoHeight(Block block) {
  auto size = operations::getVideoSize(getServices(), toEntity(block));
  if (!size.hasValue()) return size.error();
  return size.value().height;
}

// Returns nothing itself: the outcome, success or error, is meant for the completion, which
// facadeCompletion wraps so that it receives the facade's result type.
void QOR::forceLoadAVResource(Block block, std::function<void(const QORResult<void>&)> completion) {
  operations::forceLoadAVResource(getServices(), toEntity(block), facadeCompletion<void>(std::move(completion)));
}

QORResult<bool> QOR::unstable_isAVResourceLoaded(Block block) {
  return toFacadeResult(operations::isAVResourceLoaded(getServices(), toEntity(block)));
}

// Yields just the number of tracks; getAudioInfoFromVideo gives a list with one record type for
// their details.
QORResult<std::int32_t> QOR::getAudioTrackCountFromVideo(Block block) {
  return toFacadeResult(operations::getAudioTrackCountFromVideo(getServices(), toEntity(block)));
}

QORResult<std::vector<AudioTrackInfo>> QOR::getAudioInfoFromVideo(Block block) {
  return toFacadeResult(operations::getAudioInfoFromVideo(getServices(), toEntity(block)));
}

}  // namespace qor
