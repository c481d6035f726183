/*
 * Opens the audio behind a URI as a stream of interleaved float frames, and finds the URI to open
 * for an entity. openWaveformSource sends raw, empty or unknown buffers to openBuffer and the rest
 * through the container loader to openMedia, which chooses between reading a file in place and a
 * codec decoder. The three sources share one contract: seek sets the next frame, read advances
 * from there, and ended tells a final zero read from one that only waits for decoding. While the
 * container is neither loaded nor failed, the opening yields no source and has to be repeated.
 */
#include "engine/designblocks/playback/waveform_source.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <utility>

#include "engine/audio/pcm_file_decoder.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/playback/audio_playback.h"
#include "engine/entities/entities_service.h"
#include "engine/media/codec_service.h"
#include "engine/media/video_load_service.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/buffer_uri.h"
#include "engine/result/error_cause.h"

namespace qor::editor {

namespace {

// Raw float frames of a buffer, two channels at 48000 Hz.
class BufferWaveformSource final : public WaveformSource {
 public:
  // Holds a share of the bytes, so they stay readable for as long as the source exists, even if
  // the registry lets go of its own share.
  explicit BufferWaveformSource(std::shared_ptr<const resource::BufferBytes> bytes) : bytes_(std::move(bytes)) {}
  std::uint32_t sampleRate() const override { return 48000; }
  std::uint32_t channels() const override { return 2; }
  void seek(std::uint64_t frame) override { cursor_ = frame; }
  Result<std::uint64_t> read(float* out, std::uint64_t frames) override {
    // The cursor is compared with the total before the subtraction, which is unsigned and would
    // wrap after a seek past the end. With 80 bytes there are 10 frames of 8 bytes; at cursor 8 a
    // request for 4 frames copies 2, from byte 64 on, and leaves the cursor at 10.
    const std::uint64_t total = bytes_->size() / kFrameBytes;
    const std::uint64_t count = cursor_ >= total ? 0 : std::min(frames, total - cursor_);
    if (count > 0) std::memcpy(out, bytes_->data() + cursor_ * kFrameBytes, count * kFrameBytes);
    cursor_ += count;
    return count;
  }
  // Turns true together with the read that hands out the last frame, with no extra empty read
  // needed.
  bool ended() override { return cursor_ >= bytes_->size() / kFrameBytes; }

  // Public because openBuffer checks the buffer size against it before a source is made: two
  // floats of 4 bytes give 8.
  static constexpr std::uint64_t kFrameBytes = 2 * sizeof(float);

 private:
  std::shared_ptr<const resource::BufferBytes> bytes_;
  std::uint64_t cursor_ = 0;
};

// A WAV or MP3 file read in place at its own rate and channel count.
class FileWaveformSource final : public WaveformSource {
 public:
  explicit FileWaveformSource(std::unique_ptr<audio::NativePcmReader> reader) : reader_(std::move(reader)) {}
  std::uint32_t sampleRate() const override { return reader_->sampleRate(); }
  std::uint32_t channels() const override { return reader_->channels(); }
  // A failed seek counts as the end, so later reads give 0 frames without touching the reader. A
  // successful one clears the flag, which lets a source that ran out be read again.
  void seek(std::uint64_t frame) override { ended_ = !reader_->seek(frame); }
  Result<std::uint64_t> read(float* out, std::uint64_t frames) override {
    if (ended_) return std::uint64_t(0);
    const std::size_t count = reader_->read(out, std::size_t(frames));
    // The end is only noticed by an empty read, so ended() is still false right after the last
    // frames were handed out.
    if (count == 0) ended_ = true;
    return std::uint64_t(count);
  }
  bool ended() override { return ended_; }

 private:
  std::unique_ptr<audio::NativePcmReader> reader_;
  bool ended_ = false;
};

// An encoded track decoded by the codec service into stereo floats.
class DecoderWaveformSource final : public WaveformSource {
 public:
  // Takes over the handle: the decoder behind it is destroyed with this source.
  DecoderWaveformSource(codec::CodecService& codec, codec::AudioDecoderHandle handle)
      : codec_(codec), lifetime_(codec.lifetime()), handle_(handle) {}
  ~DecoderWaveformSource() override {
    // The source may outlive the codec service, so codec_ is touched here only while the lifetime
    // token can still be locked, and the handle is released only if the service still knows it.
    // The other methods use codec_ directly and need a living service.
    if (auto alive = lifetime_.lock(); alive && codec_.hasAudioDecoder(handle_)) codec_.destroyAudioDecoder(handle_);
  }
  std::uint32_t sampleRate() const override { return codec_.getAudioDecoderSampleRate(handle_); }
  std::uint32_t channels() const override { return 2; }
  void seek(std::uint64_t frame) override { codec_.setAudioCursor(handle_, frame); }
  Result<std::uint64_t> read(float* out, std::uint64_t frames) override {
    // Errors are polled first, since a failed decoder would otherwise look like one that has no
    // frames ready yet, and the caller would keep waiting.
    if (auto polled = codec_.pollAudioDecoderErrors(handle_); !polled.hasValue()) {
      return errorCausedBy(ErrorId::EDITOR_AUDIO_DECODE_FAILED, polled.error());
    }
    // Only frames already decoded are requested: with 4096 wanted and 1000 available, 1000 are
    // read. A result of 0 means "try again" unless ended() is true.
    const std::uint64_t ready = std::min(frames, codec_.getAvailableAudioFrames(handle_));
    return ready == 0 ? 0 : codec_.readAudioFrames(handle_, out, ready);
  }
  bool ended() override {
    // Both conditions are needed: the decoder can reach the end of the track while decoded frames
    // are still queued, and ending there would cut off the tail.
    return codec_.isAudioDecoderAtEnd(handle_) && codec_.getAvailableAudioFrames(handle_) == 0;
  }

 private:
  codec::CodecService& codec_;
  std::weak_ptr<codec::CodecService* const> lifetime_;
  codec::AudioDecoderHandle handle_;
};

// Checks from the outside in: the URI, the presence of bytes, then whole frames. The empty test
// has to stand on its own because a size of 0 would pass the remainder test; 20 bytes fail it,
// leaving 4 over after two frames.
Result<std::unique_ptr<WaveformSource>> openBuffer(core::ServiceRegistry& services, const std::string& uri) {
  const auto id = resource::parseBufferUri(uri);
  if (!id) return Error(ErrorId::EDITOR_AUDIO_BUFFER_INVALID_URI, {{"uri", uri}});
  auto bytes = services.get<resource::BufferRegistry>().findBuffer(*id);
  if (!bytes || bytes->empty()) return Error(ErrorId::EDITOR_AUDIO_BUFFER_NO_DATA);
  if (bytes->size() % BufferWaveformSource::kFrameBytes != 0) {
    return Error(ErrorId::EDITOR_AUDIO_BUFFER_INVALID_SIZE,
                 {{"bufferSize", std::int64_t(bytes->size())},
                  {"frameSize", std::int64_t(BufferWaveformSource::kFrameBytes)}});
  }
  return std::unique_ptr<WaveformSource>(std::make_unique<BufferWaveformSource>(std::move(bytes)));
}

Result<std::unique_ptr<WaveformSource>> openMedia(core::ServiceRegistry& services,
                                                  const std::shared_ptr<compute::IAVContainer>& media) {
  // Media without sound is turned away before a decoder or reader is created for it.
  if (!media->hasAudio()) return Error(ErrorId::ENCODE_VIDEO_HAS_NO_AUDIO_TRACKS);
  if (media->hasEncodedAudio()) {
    auto& codec = services.get<codec::CodecService>();
    auto handle = codec.createAudioDecoder(media);
    if (!handle.hasValue()) {
      return errorCausedBy(ErrorId::EDITOR_AUDIO_DECODER_CREATE_FAILED, handle.error());
    }
    return std::unique_ptr<WaveformSource>(std::make_unique<DecoderWaveformSource>(codec, handle.value()));
  }
  // Only the name "mp3" selects the MP3 reader. Any other codec name goes to the WAV reader, and
  // if that cannot open the data its reason is passed on as the cause of the error.
  auto reader = media->getAudioCodec() == "mp3" ? audio::openMp3Reader(media->getData())
                                                 : audio::openWavReader(media->getData());
  if (!reader.hasValue()) {
    return errorCausedBy(ErrorId::EDITOR_AUDIO_DECODER_CREATE_FAILED, reader.error());
  }
  const std::uint32_t channels = reader.value()->channels();
  // The channel count is known only once the file is open. WaveformLevels accepts one or two
  // source channels, so a file with six is refused here instead of being mixed down.
  if (channels < 1 || channels > 2) {
    return Error(ErrorId::EDITOR_AUDIO_UNSUPPORTED_FORMAT,
                 {{"channels", std::int64_t(channels)}, {"bits", std::int64_t(32)}, {"sampleFormat", "ieee-float"}});
  }
  return std::unique_ptr<WaveformSource>(std::make_unique<FileWaveformSource>(std::move(reader).value()));
}

}  // namespace

std::string waveformUri(core::ServiceRegistry& services, ecs::Entity entity) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // The order decides when an entity has several of these components: a video fill's current
  // source wins over the file named by the fill itself. An entity with none of them gives an empty
  // string.
  if (const auto* audio = std::as_const(registry).tryGet<designblocks::Audio>(entity)) return audio->fileURI;
  if (const auto* source = std::as_const(registry).tryGet<designblocks::VideoFillSource>(entity)) return source->currentURI;
  if (const auto* fill = std::as_const(registry).tryGet<designblocks::VideoFill>(entity)) return fill->fileURI;
  return {};
}

WaveformSourceOpening openWaveformSource(core::ServiceRegistry& services, const std::string& uri) {
  if (uri.starts_with("buffer://")) {
    const auto id = resource::parseBufferUri(uri);
    auto bytes = id ? services.get<resource::BufferRegistry>().findBuffer(*id) : nullptr;
    // A buffer that holds a file is read through its container.
    if (!bytes || bytes->empty() || holdsRawSamples(*bytes)) return openBuffer(services, uri);
  }
  const compute::VideoLoadResult loaded =
      compute::getVideoContainer(services, uri, resource::ResourceLifetime::Referenced);
  // A loaded container is used whatever the status says; the failed state is looked at only
  // without one. Every remaining state counts as loading.
  if (loaded.value) return openMedia(services, loaded.value);
  if (loaded.status.state == resource::ResourceState::Failed) {
    return Result<std::unique_ptr<WaveformSource>>(Error(ErrorId::EDITOR_AUDIO_FETCH_FAILED));
  }
  return WaveformSourceLoading{};
}

}  // namespace qor::editor
