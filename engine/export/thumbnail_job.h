// One piece of thumbnail work that advances step by step: a sequence
// request or a one-shot image. The kinds of work and their first checks.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/export/thumbnail_generator_service.h"

namespace qor::exports {

class ThumbnailJob {
 public:
  virtual ~ThumbnailJob() = default;
  // True once the job has delivered its last result or an error.
  virtual bool step(core::ServiceRegistry& services) = 0;
  // True once the job's work goes on elsewhere: the job leaves the front
  // of its queue and is only watched until it ends.
  virtual bool leavesQueue() const { return false; }
  // Stops work handed over elsewhere; the callback is not called again.
  virtual void cancel(core::ServiceRegistry&) {}
  // Ends the job with `error` through its callback, unless that was
  // answered already, and stops work handed over elsewhere: a job whose
  // scene a load or a new scene replaced may not go on with the block of
  // the new scene that has its block's id.
  virtual void end(core::ServiceRegistry& services, Error error) = 0;
};

struct SequenceRange {
  double timeBegin = 0.0;
  double timeEnd = 0.0;
  std::int32_t count = 1;
};

// Frames of a video fill (from its decoded video) or renderings of a block
// (drawn at times within the block's span); chosen when the work starts.
std::unique_ptr<ThumbnailJob> makeVideoSequenceJob(ecs::Entity entity, std::int32_t height, SequenceRange range,
                                                   media::VideoThumbnailCallback callback);
std::unique_ptr<ThumbnailJob> makeBlockSequenceJob(ecs::Entity entity, std::int32_t height, SequenceRange range,
                                                   media::VideoThumbnailCallback callback);
std::unique_ptr<ThumbnailJob> makeWaveformJob(ecs::Entity entity, std::int32_t samplesPerChunk, SequenceRange range,
                                              std::int32_t numberOfChannels, media::AudioThumbnailCallback callback);
std::unique_ptr<ThumbnailJob> makeFillThumbnailJob(ecs::Entity fill, std::int32_t height,
                                                   media::ThumbnailImageCallback callback);
std::unique_ptr<ThumbnailJob> makeFillAtlasJob(ecs::Entity fill, std::int32_t columns, std::int32_t rows,
                                               std::int32_t height, media::ThumbnailImageCallback callback);
std::unique_ptr<ThumbnailJob> makePageAtlasJob(ecs::Entity page, std::int32_t columns, std::int32_t rows,
                                               std::int32_t height, media::ThumbnailImageCallback callback);

// The cells of an atlas: "MEDIA.GRID_DIMENSIONS_INVALID" for a side below
// 1 or a cell count that does not fit 32 bits.
Result<std::int32_t> atlasCellCount(std::int32_t columns, std::int32_t rows);

}  // namespace qor::exports
