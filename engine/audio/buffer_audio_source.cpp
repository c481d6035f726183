/*
 * Feeds a sound with the interleaved 32-bit float samples of a registry buffer, looked up by its
 * id on each call rather than held. A fetch copies whole frames from the read position, advances
 * it and records whether the input had ended, which inputEnded then reports.
 */
#include <algorithm>
#include <cstring>

#include "engine/audio/sound_source_kinds.h"
#include "engine/resources/buffer_registry.h"

namespace qor::audio {

namespace {

class BufferAudioSource final : public SoundSource {
 public:
  BufferAudioSource(resource::BufferRegistry& registry, std::uint32_t id, std::uint32_t channels)
      : SoundSource(SoundSourceKind::Buffer, channels), registry_(registry), id_(id) {}
  std::uint32_t sampleRate() const override { return 48000; }
  std::optional<std::uint64_t> inputLength() const override {
    std::optional<std::uint64_t> frames;
    // Stays empty if the registry does not run the callback. 3840 bytes in stereo are 960 samples,
    // so 480 frames.
    registry_.readBuffer(id_, [&](const resource::BufferBytes& bytes) { frames = (bytes.size() / 4) / channels(); });
    return frames;
  }
  std::uint64_t inputCursor() const override { return readPosition_ / channels(); }

 protected:
  bool present() const override { return registry_.findBuffer(id_) != nullptr; }
  std::uint64_t fetch(float* in, std::uint64_t frames, std::uint64_t until) override {
    const std::uint64_t at = inputCursor();
    frames = at < until ? std::min(frames, until - at) : 0;
    std::uint64_t got = 0;
    bool seen = false;
    registry_.readBuffer(id_, [&](const resource::BufferBytes& bytes) {
      seen = true;
      const std::uint64_t samples = bytes.size() / 4;
      const std::uint64_t remaining = readPosition_ < samples ? samples - readPosition_ : 0;
      // Judged before the copy: the fetch that takes the last frame leaves this false, and the
      // next one gives 0 frames and sets it. A leftover sample short of a whole frame counts as
      // the end.
      ended_ = remaining < channels();
      got = std::min(remaining / channels(), frames);
      if (got > 0) {
        std::memcpy(in, bytes.data() + readPosition_ * 4, std::size_t(got * channels() * 4));
        readPosition_ += got * channels();
      }
    });
    // A buffer that was not read gives no frames, yet does not count as ended.
    if (!seen) ended_ = false;
    return got;
  }
  bool inputEnded() const override { return ended_; }
  // A frame past the end is accepted; the next fetch then finds nothing left.
  bool seekInput(std::uint64_t frame) override {
    readPosition_ = frame * channels();
    return true;
  }

 private:
  resource::BufferRegistry& registry_;
  std::uint32_t id_;
  // In samples, not frames: stereo frame 100 is position 200.
  std::uint64_t readPosition_ = 0;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<SoundSource> makeBufferAudioSource(resource::BufferRegistry& registry, std::uint32_t bufferId,
                                                   std::uint32_t channels) {
  return std::make_unique<BufferAudioSource>(registry, bufferId, channels);
}

}  // namespace qor::audio
