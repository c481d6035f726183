// What one MP4 demuxing attempt derives from a file and the MP4 container
// reads for the rest of its life: the video track's codec, configuration,
// size, transform, timing and colour, the accepted audio tracks, and the
// box reader's tracks with their sample tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/core/matrix.h"
#include "engine/media/mp4_box_reader.h"
#include "engine/resources/data_provider.h"
#include "engine/types/data.h"

namespace qor::media {

struct MP4AudioTrack {
  std::string codec;
  std::vector<std::uint8_t> codecConfiguration;
  std::vector<std::uint8_t> extraData;  // always empty
  std::int32_t channels = 2;
  std::int32_t sampleRate = 48000;
  double startTime = 0.0;
  std::int32_t packetCount = 0;
  std::int64_t frameCount = 0;
  double duration = 0.0;
  // The index in the file's track table; -1 marks a rejected track.
  std::int32_t trackIndex = -1;
  std::string trackName;
  std::string language;
};

struct MP4Demuxer {
  std::string videoCodec;
  std::vector<std::uint8_t> videoCodecConfiguration;
  std::vector<std::uint8_t> videoSPS;
  std::vector<std::uint8_t> videoPPS;
  std::int32_t codedWidth = 0;
  std::int32_t codedHeight = 0;
  gfx::Matrix videoTransform;
  std::uint32_t videoTimescale = 0;
  double videoStartTime = 0.0;
  std::int32_t firstValidKeyFrame = 0;
  std::int32_t firstCompositionOffset = 0;
  std::int32_t maxPresentationDelta = 0;
  std::int32_t maxCompositionOffset = 0;
  std::int32_t videoSampleCount = 0;
  double videoDuration = 0.0;
  std::vector<MP4AudioTrack> audioTracks;
  MP4AudioTrack defaultAudio;
  std::int32_t videoTrackIndex = -1;
  double movieDuration = 0.0;
  MP4Movie movie;
  types::Data fileData;
  std::int32_t nalLengthSizeMinusOne = 3;
  // The H.264 header bytes of the video track: configuration version,
  // profile, compatibility and level.
  std::uint8_t avcHeader[4] = {1, 0, 0, 0};
  std::uint16_t colorPrimaries = 0;
  std::uint16_t transferCharacteristics = 0;
  std::uint16_t matrixCoefficients = 0;
  bool fullRange = false;
  bool hdr = false;
  std::uint64_t fileSize = 0;
  compute::IResourceDataProvider* dataProvider = nullptr;

  const MP4Track& videoTrack() const { return movie.tracks[std::size_t(videoTrackIndex)]; }
};

}  // namespace qor::media
