// One audio track of a media file as the engine API hands it to the host.
#pragma once

#include <cstdint>
#include <string>

namespace qor {

// One audio track as the engine's API hands it to the host.
struct AudioTrackInfo {
  std::string audioCodec;
  std::int32_t channels = 0;
  std::int32_t sampleRate = 0;
  double audioDuration = 0.0;
  std::int32_t numAudioPackets = 0;
  std::int64_t numAudioFrames = 0;
  std::string trackName;
  // The index in the file's track table, not among the audio tracks.
  std::int32_t trackIndex = 0;
  std::string language;
};

}  // namespace qor
