// The thumbnail generator: video thumbnail sequences (frames of a video
// fill, or renderings of a block at evenly spaced times) and audio
// waveform sequences, queued first in, first out and advanced once per
// frame by the thumbnail generator system (one video and one audio
// request at a time, each identified by a handle from one process-wide
// counter, never handed out twice: past its last one a request is refused,
// "UTILS.IDS_USED_UP"); and one-shot images: a video fill's thumbnail, an atlas of its
// frames and an atlas of a page at evenly spaced times, encoded as JPEG.
//
// Every request's callback is called on the engine thread and is destroyed
// as soon as its request ends (finished, failed or cancelled), so whatever
// it holds is let go then. A one-shot callback is called exactly once;
// errors found by the first checks reach it before the call returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::exports {
class ThumbnailJob;
}

namespace qor::media {

using ThumbnailRequestHandle = std::int32_t;
// (frameIndex, width, height, RGBA pixels), or (0, 0, 0, error).
using VideoThumbnailCallback = std::function<void(std::int32_t, std::int32_t, std::int32_t, Result<types::Data>)>;
// (chunkIndex, values interleaved by channel), or (0, error).
using AudioThumbnailCallback = std::function<void(std::int32_t, Result<std::vector<float>>)>;
using ThumbnailImageCallback = std::function<void(Result<types::Data>)>;

class ThumbnailGeneratorService : public core::Service<ThumbnailGeneratorService> {
 public:
  ThumbnailGeneratorService();
  ~ThumbnailGeneratorService() override;

  // Errors: "MEDIA.BLOCK_NOT_VALID", "MEDIA.THUMBNAIL_HEIGHT_INVALID",
  // "MEDIA.FRAME_COUNT_INVALID", "UTILS.SETTING_LIMIT_EXCEEDED" (more frames
  // than "thumbnails/maxFrames"), "MEDIA.NEGATIVE_TIME_RANGE",
  // "MEDIA.OPERATION_UNSUPPORTED_FOR_BLOCK" (a render block that is not a
  // video fill), checked in this order; the callback is never called here.
  Result<ThumbnailRequestHandle> generateVideoThumbnailSequence(core::ServiceRegistry& services, ecs::Entity entity,
                                                                std::int32_t height, double timeBegin, double timeEnd,
                                                                std::int32_t numberOfFrames,
                                                                VideoThumbnailCallback callback);
  // Errors: "MEDIA.BLOCK_NOT_AUDIO_OR_VIDEO_FILL",
  // "MEDIA.SAMPLES_PER_CHUNK_INVALID", "MEDIA.NEGATIVE_TIME_RANGE",
  // "MEDIA.SAMPLE_COUNT_INVALID", "MEDIA.CHANNEL_COUNT_INVALID", then
  // "UTILS.SETTING_LIMIT_EXCEEDED" for more samples per chunk than
  // "thumbnails/maxSamplesPerChunk" or more samples than
  // "thumbnails/maxWaveformSamples".
  Result<ThumbnailRequestHandle> generateAudioThumbnailSequence(core::ServiceRegistry& services, ecs::Entity entity,
                                                                std::int32_t samplesPerChunk, double timeBegin,
                                                                double timeEnd, std::int32_t numberOfSamples,
                                                                std::int32_t numberOfChannels,
                                                                AudioThumbnailCallback callback);
  // Marks the request of either kind with this handle cancelled: it is
  // dropped, without a call of its callback, when it reaches the front of
  // its queue, or at the next step when its work was handed over already.
  // Unknown handles are ignored.
  void cancelRequest(ThumbnailRequestHandle handle);

  // A height below 0 is refused ("MEDIA.THUMBNAIL_HEIGHT_INVALID"); 0 is
  // raised to 1 while thumbnail sizes are clamped. An atlas of more cells
  // than "thumbnails/maxFrames" is refused ("UTILS.SETTING_LIMIT_EXCEEDED").
  void getVideoFillThumbnail(core::ServiceRegistry& services, ecs::Entity fill, std::int32_t height,
                             ThumbnailImageCallback callback);
  void getVideoFillThumbnailAtlas(core::ServiceRegistry& services, ecs::Entity fill, std::int32_t columns,
                                  std::int32_t rows, std::int32_t height, ThumbnailImageCallback callback);
  void getPageThumbnailAtlas(core::ServiceRegistry& services, ecs::Entity page, std::int32_t columns,
                             std::int32_t rows, std::int32_t height, ThumbnailImageCallback callback);

  bool hasPendingRequests() const;
  // Work waits and no step is running (a step draws through every system,
  // this one included).
  bool isBusy() const { return !stepping_ && hasPendingRequests(); }
  // One step: the front video request, the front audio request and every
  // one-shot image advance.
  void handlePendingThumbnailRequests(core::ServiceRegistry& services);

 private:
  // A one-shot image's first step, then its later ones while it waits.
  void startImage(core::ServiceRegistry& services, ecs::Entity block, std::unique_ptr<exports::ThumbnailJob> job);

  struct PendingRequests;
  std::unique_ptr<PendingRequests> pending_;
  bool stepping_ = false;
};

}  // namespace qor::media
