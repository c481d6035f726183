// The facade's thumbnails: video and audio thumbnail sequences and JPEG
// thumbnails of video fills and pages.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor {

// A thumbnail sequence request; 0 names a refused one.
using ThumbnailRequest = std::uint32_t;
// One frame of a video thumbnail sequence: RGBA pixels, not premultiplied,
// width × height × 4 bytes.
struct VideoThumbnailResult {
  std::int32_t frameIndex = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  types::Data data;
};
// One chunk of an audio waveform: values in [0, 1], interleaved by channel.
struct AudioThumbnailResult {
  std::int32_t chunkIndex = 0;
  std::vector<float> samples;
};

class QORThumbnailsApi : public QORFacadeBase<QORThumbnailsApi> {
 public:
  // Thumbnail sequences, advanced in later updates: a video's frames (or a
  // block's renderings) between two times, and an audio waveform in chunks.
  // The completion runs once per result; an error ends the request. A
  // refused request gets its error through the completion and returns 0.
  // The completion is destroyed when its request ends.
  ThumbnailRequest generateVideoThumbnailSequence(Block block, std::int32_t thumbnailHeight, double timeBegin,
                                                  double timeEnd, std::int32_t numberOfFrames,
                                                  std::function<void(QORResult<VideoThumbnailResult>)> completion);
  ThumbnailRequest generateAudioThumbnailSequence(Block block, std::int32_t samplesPerChunk, double timeBegin,
                                                  double timeEnd, std::int32_t numberOfSamples,
                                                  std::int32_t numberOfChannels,
                                                  std::function<void(QORResult<AudioThumbnailResult>)> completion);
  // Either kind of request; unknown handles are ignored.
  void cancelThumbnailSequence(ThumbnailRequest request);
  // JPEG images, the completion called once: a video fill's thumbnail, an
  // atlas of its frames, an atlas of a page at evenly spaced times.
  void getVideoFillThumbnail(Block fill, std::int32_t thumbnailHeight,
                             std::function<void(QORResult<types::Data>)> completion);
  void getVideoFillThumbnailAtlas(Block fill, std::int32_t columns, std::int32_t rows, std::int32_t thumbnailHeight,
                                  std::function<void(QORResult<types::Data>)> completion);
  void getPageThumbnailAtlas(Block page, std::int32_t columns, std::int32_t rows, std::int32_t thumbnailHeight,
                             std::function<void(QORResult<types::Data>)> completion);

 protected:
  QORThumbnailsApi() = default;
  ~QORThumbnailsApi() = default;
};

}  // namespace qor
