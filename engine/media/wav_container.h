// WAV files: the "fmt " and "data" chunks of a RIFF file, and the audio-only
// container that serves the PCM bytes of "data" without a decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/media/av_container.h"
#include "engine/result/result.h"

namespace qor::media {

struct WAVTrack {
  std::uint16_t audioFormat = 0;  // 1 integer PCM, 3 IEEE float
  std::int32_t channels = 0;
  std::int32_t sampleRate = 0;
  std::int32_t bitsPerSample = 0;
  std::int64_t frameCount = 0;
  std::uint32_t dataOffset = 0;
  std::uint64_t dataLength = 0;  // the size of "data" (the bytes present where it was not known)
  types::Data data;
};

// Integer PCM of 8, 16, 24 or 32 bits and 32-bit float are accepted; chunk
// sizes are summed in 64 bits, so a size near 2^32 cannot wrap. A data
// chunk that claims more bytes than the file holds is refused
// ("UTILS.WAV_TRUNCATED_DATA_CHUNK"), but for the sizes writers put there
// when they do not know the length (0xFFFFFFFF, 0x7FFFF000), which take the
// bytes present. An error of a file that does not begin with "RIFF" (or
// "fmt ") says in its context that the file is no WAV file.
Result<WAVTrack> loadWAVTrack(const types::Data& data);

}  // namespace qor::media

namespace qor::compute {

class WAVContainer final : public IAVContainer {
 public:
  explicit WAVContainer(media::WAVTrack track) : track_(std::move(track)) {}
  AVContainerType getContainerType() const override { return AVContainerType::WAV; }
  const types::Data& getData() const override { return track_.data; }
  bool hasVideo() const override { return false; }
  bool hasAudio() const override { return true; }
  bool hasEncodedAudio() const override { return false; }
  bool supportsFrameAccess() const override { return false; }
  double getDuration() const override { return getAudioDuration(); }
  const std::string& getAudioCodec() const override;
  const std::vector<std::uint8_t>& getAudioCodecConfiguration() const override { return emptyBytes(); }
  const std::vector<std::uint8_t>& getAudioExtraData() const override { return emptyBytes(); }
  std::int32_t getAudioChannelCount() const override { return track_.channels; }
  std::int32_t getAudioSampleRate() const override { return track_.sampleRate; }
  std::int32_t getAudioBitsPerSample() const override { return track_.bitsPerSample; }
  std::int64_t getAudioFrameCount() const override { return track_.frameCount; }
  double getAudioStartTime() const override { return 0.0; }
  double getAudioDuration() const override { return double(track_.frameCount) / double(track_.sampleRate); }
  types::Data getRawAudioData() const override;
  AudioSampleFormat getRawAudioSampleFormat() const override;

 private:
  media::WAVTrack track_;
};

Result<std::unique_ptr<WAVContainer>> loadWAV(const types::Data& data);

}  // namespace qor::compute
