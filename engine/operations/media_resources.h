// The media file behind a video fill or an audio block: the video's size
// and audio tracks, and loading the file ahead of use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor {
struct AudioTrackInfo;
}
namespace qor::compute {
class IAVContainer;
}

namespace qor::operations {

// The display size of a video fill's loaded video:
// "EDITOR.AV_BLOCK_INVALID_WITH_HINT" for a dead entity,
// "EDITOR.AV_OPERATION_VIDEO_ONLY" for other blocks,
// "EDITOR.VIDEO_NOT_LOADED" while it loads.
struct VideoSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
Result<VideoSize> getVideoSize(core::ServiceRegistry& services, ecs::Entity block);

// Loads the medium of a video fill or audio block, a failed one again
// (clearing the block's error first, marking it on failure). A buffer URI
// is there at once. The completion is called exactly once; with
// "BLOCK.NOT_VALID" for a block that is not a live design block.
void forceLoadAVResource(core::ServiceRegistry& services, ecs::Entity block,
                         std::function<void(const Result<void>&)> completion);

// Whether the medium of a video fill or audio block is loaded
// ("BLOCK.NOT_VALID" for a block that is not a live design block,
// "EDITOR.AV_OPERATION_BLOCK_TYPE_UNSUPPORTED" for other blocks).
Result<bool> isAVResourceLoaded(core::ServiceRegistry& services, ecs::Entity block);

// The audio tracks of the video behind a video fill or a block that has
// one: "BLOCK.NOT_A_VIDEO_FILL_BLOCK", "BLOCK.VIDEO_FILL_NO_URI",
// "BLOCK.VIDEO_RESOURCE_NOT_LOADED_FOR_OPERATION" while it loads. The count
// is 0 for a video without sound; the list fails with
// "BLOCK.NO_AUDIO_TRACKS_IN_VIDEO" or "BLOCK.NO_AUDIO_TRACKS_FOUND".
// The video fill of a block that is one or has one, with its loaded video;
// the errors above, the last naming `operation`.
struct VideoFillMedium {
  ecs::Entity fill = ecs::nullEntity;
  std::shared_ptr<compute::IAVContainer> video;
};
Result<VideoFillMedium> findVideoFillMedium(core::ServiceRegistry& services, ecs::Entity block, const char* operation);

Result<std::int32_t> getAudioTrackCountFromVideo(core::ServiceRegistry& services, ecs::Entity block);
Result<std::vector<AudioTrackInfo>> getAudioInfoFromVideo(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::operations
