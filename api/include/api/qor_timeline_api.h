// The facade's timeline: timing capabilities, durations and time offsets,
// page duration sources, and cutting blocks and making blocks from media.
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

class QORTimelineApi : public QORFacadeBase<QORTimelineApi> {
 public:
  // ---- Timing capabilities (qor_timeline_capabilities.cpp) ----
  static QORResult<bool> supportsDuration(const entities::SceneEntitiesService& entities, Block block);
  static QORResult<bool> supportsTimeOffset(const entities::SceneEntitiesService& entities, Block block);
  static QORResult<bool> supportsTrim(const entities::SceneEntitiesService& entities, Block block);
  static QORResult<bool> supportsPlaybackTime(const entities::SceneEntitiesService& entities, Block block);
  // The same questions about the engine's scene.
  QORResult<bool> supportsDuration(Block block);
  QORResult<bool> supportsTimeOffset(Block block);
  QORResult<bool> supportsTrim(Block block);
  QORResult<bool> supportsPlaybackTime(Block block);
  // "BLOCK.NOT_VALID" for an id that names no live design block.
  QORResult<bool> supportsPlaybackControl(Block block);

  // ---- Durations and time offsets (qor_timeline_durations.cpp) ----
  // setDuration: "EDITOR.BLOCK_NO_DURATION_SUPPORT" without Duration,
  // "EDITOR.NEGATIVE_DURATION" below 0 (0 and infinity are durations, NaN is
  // refused); a page becomes its own duration source again; the block's
  // animations are fitted to the new duration. getDuration refreshes the
  // timing first; a scene's is the sum of its pages' durations and offsets.
  QORResult<void> setDuration(Block block, double seconds);
  QORResult<double> getDuration(Block block);
  // Start relative to the parent, unbounded.
  QORResult<void> setTimeOffset(Block block, double seconds);
  QORResult<double> getTimeOffset(Block block);
  // "EDITOR.NO_SCENE_AVAILABLE" for an id that is no scene.
  QORResult<double> getTotalSceneDuration(Block scene);

  // ---- Page duration source (qor_timeline_page_duration_source.cpp) ----
  // Whether `block` may define the duration of `page`: false for a block
  // without a finite duration; an error when `page` is no page or the block
  // belongs to another page.
  QORResult<bool> supportsPageDurationSource(Block page, Block block);
  // Makes `source` the only duration source of its page.
  QORResult<void> setPageDurationSource(Block page, Block source);
  // On a scene or a page: clears every duration source below it; in every
  // case clears the block's own mark.
  QORResult<void> removePageDurationSource(Block block);
  QORResult<bool> isPageDurationSource(Block block);

  // ---- Timeline editing and media into blocks (qor_timeline_media_blocks.cpp) ----
  // Cuts a timed block at `time` seconds from its start; the new block holds
  // the second part (engine/operations/block_split.h).
  QORResult<Block> split(Block block, double time, const operations::SplitOptions& options);
  // Audio blocks playing audio tracks of the video behind a video fill (or a
  // block with one), each an M4A file in a new buffer.
  QORResult<Block> createAudioFromVideo(Block block, std::int32_t trackIndex,
                                        const operations::AudioFromVideoOptions& options);
  QORResult<std::vector<Block>> createAudiosFromVideo(Block block, const operations::AudioFromVideoOptions& options);
  // Caption blocks, one per cue of a SubRip or WebVTT file, unattached; the
  // completion is called once.
  void createCaptionsFromURI(const std::string& uri, std::function<void(QORResult<std::vector<Block>>)> completion);

 protected:
  QORTimelineApi() = default;
  ~QORTimelineApi() = default;
};

}  // namespace qor
