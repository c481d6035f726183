// One encoded audio track of an MP4 container copied, packet for packet,
// into an M4A file of its own (an AAC track in an ISO base media file).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/result/result.h"

namespace qor::compute {
class IAVContainer;
}

namespace qor::media {

// The whole file. "UTILS.MP4_AUDIO_TRACK_INDEX_OUT_OF_BOUNDS" for an index
// outside the container's audio tracks (none outside MP4 files);
// "MEDIA.AUDIO_TRACK_PACKETS_UNAVAILABLE" when packet bytes are not in
// memory (a container read by ranges).
Result<std::vector<std::uint8_t>> extractAudioTrack(const compute::IAVContainer& container, std::int32_t trackIndex);

}  // namespace qor::media
