// The direct copy of a block's audio, without mixing: the encoded AAC
// packets of an audio block's MP4 file or of a video fill's video that fall
// into the block's trimmed window, copied into an M4A file; or, for an audio
// block whose sound lies in a buffer of raw float samples, those samples
// wrapped into a WAV file.
#pragma once

#include <optional>

#include "engine/export/audio_encode_service.h"

namespace qor::designblocks {
struct Trim;
}

namespace qor::encode {

// Whether an export of `block` copies its audio instead of mixing it: with
// `skipEncoding`, an audio block whose URI names an existing buffer; else
// an audio block or video fill whose loaded file is an MP4 with audio for
// "audio/mp4", or a WAV file for "audio/wav".
bool canExtractAudioDirectly(core::ServiceRegistry& services, ecs::Entity block, const AudioEncodeOptions& options);

// Every result reaches `done` once: at once for an audio block, when the
// video has loaded for a video fill.
void extractAudioDirectly(core::ServiceRegistry& services, ecs::Entity block, const AudioEncodeOptions& options,
                          AudioProgress progress, AudioDone done);

struct AudioTimeRange {
  double start = 0.0;
  double end = 0.0;
};

// The part of a medium of `mediaDuration` seconds that a block of
// `blockDuration` seconds (0: none) with `trim` plays from `timeOffset` for
// `duration` seconds (0 or less: to its end); empty when nothing is left.
// A trim of no length leaves the medium from the trim offset on.
std::optional<AudioTimeRange> audioTimeRange(double mediaDuration, double blockDuration,
                                             const designblocks::Trim* trim, double timeOffset, double duration);

}  // namespace qor::encode
