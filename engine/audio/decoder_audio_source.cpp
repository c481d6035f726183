/*
 * Feeds a sound from a decoder of the codec service, converting the rate when the decoder's
 * differs from the requested one. The read cursor lives in the service, not here: fetching and
 * seeking move it there, and the end is judged from it. When resampling, a fetch reads decoded
 * frames into a scratch buffer, converts them and moves the cursor back over those left unused.
 */
#include <algorithm>

#include "engine/audio/linear_resampler.h"
#include "engine/audio/sound_source_kinds.h"
#include "engine/media/codec_service.h"

namespace qor::audio {

namespace {

class DecoderAudioSource final : public SoundSource {
 public:
  DecoderAudioSource(codec::CodecService& codec, std::uint32_t decoder, std::uint32_t decoderRate,
                     std::uint64_t lengthInFrames, std::uint32_t sampleRate, std::uint32_t channels)
      : SoundSource(SoundSourceKind::Decoder, channels), codec_(codec), decoder_(decoder), rate_(decoderRate),
        length_(lengthInFrames) {
    if (decoderRate != sampleRate) resampler_ = std::make_unique<LinearResampler>(decoderRate, sampleRate, channels);
  }
  std::uint32_t sampleRate() const override { return rate_; }
  std::optional<std::uint64_t> inputLength() const override { return length_; }
  std::uint64_t inputCursor() const override { return codec_.getAudioCursor(decoder_); }
  std::uint32_t decoder() const { return decoder_; }

 protected:
  std::uint64_t fetch(float* in, std::uint64_t frames, std::uint64_t until) override {
    const std::uint64_t at = codec_.getAudioCursor(decoder_);
    // Also keeps the unsigned `until - at` below from wrapping.
    if (at >= until) return 0;
    if (!resampler_) return codec_.readAudioFrames(decoder_, in, std::min(frames, until - at));
    std::size_t required = resampler_->requiredInput(std::size_t(frames));
    // At least one frame is read even when the resampler asks for none; otherwise the empty read
    // below would return 0 although output was wanted.
    if (frames > 0 && required == 0) required = 1;
    // `until` counts decoder frames, so it limits the input, not the frames made.
    required = std::size_t(std::min<std::uint64_t>(required, until - at));
    // Only grows, so later fetches of the same size allocate nothing.
    decoded_.resize(std::max(decoded_.size(), required * channels()));
    const std::uint64_t read = codec_.readAudioFrames(decoder_, decoded_.data(), required);
    if (read == 0) return 0;
    // `used` counts decoder frames and `made` output frames. If 442 were read and 440 used, the
    // cursor goes back by 2 and the next fetch reads those again.
    const auto [used, made] = resampler_->process(decoded_.data(), std::size_t(read), in, std::size_t(frames));
    // The resampler keeps no input: give back what it did not take.
    if (used < read) codec_.setAudioCursor(decoder_, codec_.getAudioCursor(decoder_) - (read - used));
    return made;
  }
  bool inputEnded() const override {
    // Either test is enough: a decoder may end before the stated length is reached.
    return codec_.getAudioCursor(decoder_) >= length_ || codec_.isAudioDecoderAtEnd(decoder_);
  }
  bool seekInput(std::uint64_t frame) override {
    codec_.setAudioCursor(decoder_, frame);
    if (resampler_) resampler_->reset();
    return true;
  }
  // Unlike seekInput, this keeps the resampler's state, so its output runs on across the jump.
  bool rewindInput(std::uint64_t frame) override {
    codec_.setAudioCursor(decoder_, frame);
    return true;
  }

 private:
  codec::CodecService& codec_;
  std::uint32_t decoder_;
  std::uint32_t rate_;
  std::uint64_t length_;
  std::unique_ptr<LinearResampler> resampler_;
  std::vector<float> decoded_;
};

}  // namespace

std::unique_ptr<SoundSource> makeDecoderAudioSource(codec::CodecService& codec, std::uint32_t decoder,
                                                    std::uint32_t decoderRate, std::uint64_t lengthInFrames,
                                                    std::uint32_t sampleRate, std::uint32_t channels) {
  return std::make_unique<DecoderAudioSource>(codec, decoder, decoderRate, lengthInFrames, sampleRate, channels);
}

}  // namespace qor::audio
