// WAV samples read in place from the file's "data" chunk: integer PCM of 8,
// 16, 24 or 32 bits and 32-bit float, as the WAV parser accepts them.
#include <cstring>

#include "engine/audio/pcm_file_decoder.h"
#include "engine/media/wav_container.h"

namespace qor::audio {

namespace {

// position_ never exceeds frames_, because seek clamps it and read advances by no more than what
// is left, so the subtraction in read cannot wrap.
class WavReader final : public NativePcmReader {
 public:
  explicit WavReader(media::WAVTrack track) : track_(std::move(track)) {
    bytesPerFrame_ = std::uint64_t(track_.channels) * std::uint64_t(track_.bitsPerSample / 8);
    // The division drops a trailing partial frame: 16-bit stereo has 4 bytes per frame, so 10
    // bytes of data give 2 frames. A frame size of zero gives length 0 instead of a division by
    // zero.
    frames_ = bytesPerFrame_ == 0 ? 0 : track_.dataLength / bytesPerFrame_;
  }
  std::uint32_t sampleRate() const override { return std::uint32_t(track_.sampleRate); }
  std::uint32_t channels() const override { return std::uint32_t(track_.channels); }
  std::uint64_t length() const override { return frames_; }
  bool seek(std::uint64_t frame) override {
    // A target past the end is no failure: the position stops at the end, where the next read
    // returns 0.
    position_ = std::min(frame, frames_);
    return true;
  }
  std::size_t read(float* out, std::size_t frames) override {
    const std::size_t count = std::size_t(std::min<std::uint64_t>(frames, frames_ - position_));
    const auto* base = reinterpret_cast<const std::uint8_t*>(track_.data.bytes.get()) + track_.dataOffset +
                       position_ * bytesPerFrame_;
    const std::size_t samples = count * std::size_t(track_.channels);
    const int width = track_.bitsPerSample / 8;
    for (std::size_t i = 0; i < samples; ++i) out[i] = sample(base + i * std::size_t(width));
    position_ += count;
    return count;
  }

 private:
  float sample(const std::uint8_t* p) const {
    if (track_.audioFormat == 3) {
      float v;
      // Copied bytewise because p need not be aligned for a float; the value is passed on unscaled
      // and unclamped.
      std::memcpy(&v, p, 4);
      return v;
    }
    switch (track_.bitsPerSample) {
      case 8:
        // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives about
        // 0.992.
        return (float(p[0]) - 128.0f) / 128.0f;
      case 16:
        return float(std::int16_t(std::uint16_t(p[0] | (p[1] << 8)))) / 32768.0f;
      case 24: {
        // The three bytes fill the top of the word so that the shift back down extends the sign:
        // FF FF FF becomes 0xFFFFFF00, then -1.
        const std::int32_t v = std::int32_t((std::uint32_t(p[0]) << 8) | (std::uint32_t(p[1]) << 16) |
                                            (std::uint32_t(p[2]) << 24)) >> 8;
        return float(v) / 8388608.0f;
      }
      default: {
        const std::int32_t v = std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                            (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
        return float(double(v) / 2147483648.0);
      }
    }
  }

  media::WAVTrack track_;
  std::uint64_t bytesPerFrame_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t position_ = 0;
};

}  // namespace

Result<std::unique_ptr<NativePcmReader>> openWavReader(types::Data data) {
  auto track = media::loadWAVTrack(data);
  if (!track.hasValue()) {
    return Error(ErrorId::AUDIO_DECODER_INIT_FAILED, {{"resultCode", std::int64_t(-1)}});
  }
  media::WAVTrack wav = std::move(track).value();
  // sample takes 4 bytes for a float while read steps by the declared width, so a float track of
  // another width is refused here.
  if ((wav.audioFormat == 3 && wav.bitsPerSample != 32) || wav.sampleRate > 768000) {
    return Error(ErrorId::AUDIO_DECODER_INIT_FAILED, {{"resultCode", std::int64_t(-1)}});
  }
  return std::unique_ptr<NativePcmReader>(std::make_unique<WavReader>(std::move(wav)));
}

}  // namespace qor::audio
