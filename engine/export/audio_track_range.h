// The encoded packets of one AAC audio track that fall into a time range,
// copied without decoding into an M4A file of their own, written with the
// track's own sample rate, channel count and decoder configuration. The
// packet before the range comes along for the decoder, and an edit list
// makes the file start and end where the range does.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/result/result.h"

namespace qor::compute {
class IAVContainer;
}

namespace qor::encode {

// `start` and `end` are seconds on the track's own time line; the end is
// clipped to the track's duration. The packets must be in memory. Errors:
// "ENCODE.AUDIO_TRACK_INDEX_OUT_OF_BOUNDS" (no such track),
// "UTILS.MP4_AUDIO_CODEC_UNSUPPORTED" (a track that is not AAC),
// "ENCODE.AUDIO_START_TIME_OUT_OF_BOUNDS", "ENCODE.AUDIO_TIME_RANGE_INVALID",
// "ENCODE.AUDIO_INVALID_SAMPLE_RATE_FOR_TIMESTAMP",
// "ENCODE.AUDIO_CHUNK_READ_FAILED" (a packet without bytes) and
// "ENCODE.AUDIO_NO_CHUNKS_IN_RANGE".
Result<std::vector<std::uint8_t>> extractAudioTrackWithTimeRange(const compute::IAVContainer& container,
                                                                  std::int32_t track, double start, double end);

}  // namespace qor::encode
