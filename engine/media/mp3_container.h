// MP3 files: an index of the MPEG audio frames (found without decoding,
// by the frame-header rules of MPEG-1, MPEG-2 and MPEG-2.5 audio with a
// chain check against false syncs), and the audio-only container that
// serves each frame as one encoded packet.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/media/av_container.h"
#include "engine/result/result.h"

namespace qor::media {

struct MP3Track {
  std::int32_t channels = 0;
  std::int32_t sampleRate = 0;
  std::int64_t frameCount = 0;
  // File offset of each packet; bytes after the last frame that hold no
  // frame form one last packet of their own.
  std::vector<std::uint32_t> packetOffsets;
  types::Data data;
};

// Never fails: a buffer without frames gives an empty track.
MP3Track loadMP3Track(const types::Data& data);

}  // namespace qor::media

namespace qor::compute {

class MP3Container final : public IAVContainer {
 public:
  explicit MP3Container(media::MP3Track track) : track_(std::move(track)) {}
  AVContainerType getContainerType() const override { return AVContainerType::MP3; }
  const types::Data& getData() const override { return track_.data; }
  bool hasVideo() const override { return false; }
  bool hasAudio() const override { return true; }
  bool hasEncodedAudio() const override { return true; }
  bool supportsFrameAccess() const override { return false; }
  double getDuration() const override { return getAudioDuration(); }
  const std::string& getAudioCodec() const override;
  const std::vector<std::uint8_t>& getAudioCodecConfiguration() const override { return emptyBytes(); }
  const std::vector<std::uint8_t>& getAudioExtraData() const override { return emptyBytes(); }
  std::int32_t getAudioChannelCount() const override { return track_.channels; }
  std::int32_t getAudioSampleRate() const override { return track_.sampleRate; }
  std::int32_t getAudioPacketCount() const override { return std::int32_t(track_.packetOffsets.size()); }
  std::int64_t getAudioFrameCount() const override { return track_.frameCount; }
  double getAudioStartTime() const override { return 0.0; }
  double getAudioDuration() const override { return double(track_.frameCount) / double(track_.sampleRate); }
  AVSample getAudioPacket(std::int32_t index) const override;

 private:
  media::MP3Track track_;
};

// "COMPUTE.MP3_PARSE_TRACK_DATA_FAILED" when the file's ID3v2 tag runs past
// its end (checkId3Tag), "COMPUTE.MP3_PARSE_TRACK_METADATA_INVALID" when no
// frame is found.
Result<std::unique_ptr<MP3Container>> loadMP3(const types::Data& data);

}  // namespace qor::compute
