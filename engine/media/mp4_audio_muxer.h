// An M4A file in memory: one AAC track whose frames, in order, each last
// `frameDuration` samples, written as one chunk after the file type, with
// the index (moov) after the samples.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qor::media {

struct AacTrack {
  std::uint32_t sampleRate = 48000;
  std::uint32_t channels = 2;
  std::uint32_t frameDuration = 1024;
  std::uint32_t averageBitrate = 0;
  // The AudioSpecificConfig of the stream.
  std::vector<std::uint8_t> config;
};

// Empty when there are no frames or the file would pass 4 GiB.
std::vector<std::uint8_t> muxAacTrack(const AacTrack& track, std::span<const std::vector<std::uint8_t>> frames);

}  // namespace qor::media
