// Audio blocks from the audio tracks of the video behind a video fill: each
// track is copied into an M4A file in a new buffer, played by a new,
// unattached audio block of the track's duration.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/media/audio_from_video_options.h"
#include "engine/result/result.h"

namespace qor::operations {

// The errors of the video lookup (media_resources.h, operation "extracting
// audio"), "BLOCK.NO_AUDIO_TRACKS_IN_VIDEO",
// "BLOCK.AUDIO_TRACK_INDEX_OUT_OF_BOUNDS", the copy's and the block
// creation's errors. Adds one undo step per block.
Result<ecs::Entity> createAudioFromVideo(core::ServiceRegistry& services, ecs::Entity block, std::int32_t trackIndex,
                                         const AudioFromVideoOptions& options);

// One audio block per track, in track order ("BLOCK.NO_AUDIO_TRACKS_FOUND"
// for none); when one fails, the blocks made before are destroyed.
Result<std::vector<ecs::Entity>> createAudiosFromVideo(core::ServiceRegistry& services, ecs::Entity block,
                                                       const AudioFromVideoOptions& options);

}  // namespace qor::operations
