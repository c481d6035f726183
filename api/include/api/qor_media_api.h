// The facade's media: the resources behind video fills and audio blocks,
// trim, and adding loaded files to source sets.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORMediaApi : public QORFacadeBase<QORMediaApi> {
 public:
  // ---- Media resources and trim (qor_media_resources.cpp) ----
  // The total duration of the medium behind a video fill or audio block.
  QORResult<double> getAVResourceTotalDuration(Block block);
  QORResult<void> setTrimOffset(Block block, double seconds);
  QORResult<double> getTrimOffset(Block block);
  QORResult<void> setTrimLength(Block block, double seconds);
  QORResult<double> getTrimLength(Block block);
  // Display size of a video fill's loaded video ("EDITOR.AV_OPERATION_VIDEO_ONLY"
  // for other blocks, "EDITOR.VIDEO_NOT_LOADED" while it loads).
  QORResult<std::int32_t> getVideoWidth(Block block);
  QORResult<std::int32_t> getVideoHeight(Block block);
  // Loads (a failed one again) the medium of a video fill or audio block;
  // the completion is called once.
  void forceLoadAVResource(Block block, std::function<void(const QORResult<void>&)> completion);
  QORResult<bool> unstable_isAVResourceLoaded(Block block);
  // The audio tracks of the video behind a video fill (or a block with one).
  QORResult<std::int32_t> getAudioTrackCountFromVideo(Block block);
  QORResult<std::vector<AudioTrackInfo>> getAudioInfoFromVideo(Block block);

  // ---- Adding a loaded file to a source set (qor_media_source_set_loading.cpp) ----
  // `key` must name a readable source set of the block. The image is loaded
  // (or taken from the image cache) to learn its pixel size; the new source
  // replaces one of the same width. `completion` runs exactly once, possibly
  // before the call returns, else during a later update().
  // The returned result is always success; the outcome goes to `completion`.
  QORResult<void> addImageFileURIToSourceSet(Block block, const std::string& key, const std::string& uri,
                                             std::function<void(const QORResult<void>&)> completion);
  // The video is opened to learn its display size; a file without a video
  // track answers "BLOCK.VIDEO_LOAD_FAILED" and a block that is not a video
  // fill "BLOCK.TARGET_NOT_A_VIDEO_FILL".
  QORResult<void> addVideoFileURIToSourceSet(Block block, const std::string& key, const std::string& uri,
                                             std::function<void(const QORResult<void>&)> completion);

 protected:
  QORMediaApi() = default;
  ~QORMediaApi() = default;
};

}  // namespace qor
