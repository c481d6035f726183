/*
 * Adapts a PcmFileDecoder to the SoundSource interface. The factory opens a decoder over the
 * encoded data and, once that succeeds, moves it into a source that owns it. The decoder's own
 * cursor is the read position: fetch reads from it, and the seek and rewind calls move it.
 */
#include <algorithm>

#include "engine/audio/pcm_file_decoder.h"
#include "engine/audio/sound_source_kinds.h"

namespace qor::audio {

namespace {

class EncodedAudioSource final : public SoundSource {
 public:
  // The base is initialised before decoder_, so channels() is read while the parameter still owns
  // the decoder, which must not be null.
  EncodedAudioSource(std::unique_ptr<PcmFileDecoder> decoder)
      : SoundSource(SoundSourceKind::Data, decoder->channels()), decoder_(std::move(decoder)) {}
  std::uint32_t sampleRate() const override { return decoder_->sampleRate(); }
  std::optional<std::uint64_t> inputLength() const override { return decoder_->length(); }
  std::uint64_t inputCursor() const override { return decoder_->cursor(); }

 protected:
  std::uint64_t fetch(float* in, std::uint64_t frames, std::uint64_t until) override {
    const std::uint64_t at = decoder_->cursor();
    // The test keeps until - at from wrapping. At frame 900 with until 1000, a request for 512
    // reads 100.
    return at < until ? decoder_->read(in, std::size_t(std::min(frames, until - at))) : 0;
  }
  bool inputEnded() const override { return true; }
  bool seekInput(std::uint64_t frame) override { return decoder_->seek(frame); }
  bool rewindInput(std::uint64_t frame) override { return decoder_->seek(frame, true); }

 private:
  std::unique_ptr<PcmFileDecoder> decoder_;
};

}  // namespace

Result<std::unique_ptr<SoundSource>> makeEncodedAudioSource(types::Data data, std::string_view codec,
                                                            std::uint32_t sampleRate, std::uint32_t channels,
                                                            int maxFileChannels) {
  QOR_TRY(auto decoder, PcmFileDecoder::open(std::move(data), codec, sampleRate, channels, maxFileChannels));
  return std::unique_ptr<SoundSource>(std::make_unique<EncodedAudioSource>(std::move(decoder)));
}

}  // namespace qor::audio
