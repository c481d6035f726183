// Making sounds: a data source of the requested kind with its stretcher,
// entered stopped into the sound table under the next handle.
#include <new>

#include "engine/audio/audio_context.h"
#include "engine/audio/audio_context_impl.h"
#include "engine/audio/sound_source_kinds.h"

namespace qor::audio {

namespace {

// Touched only on the engine thread.
SoundHandle nextSoundHandle = 0;

}  // namespace

// The source is made ready in full before the lock is taken, so a failure leaves the sound table
// and the handle counter as they were.
Result<SoundHandle> AudioContext::addSound(std::unique_ptr<SoundSource> source, std::uint64_t seed,
                                           std::uint32_t decoder) {
  QOR_TRY(Impl * impl, getImpl());
  auto node = std::make_unique<SoundNode>();
  try {
    // The stretcher needs the rate of the frames delivered. A decoder source counts cursor and
    // length in its own rate but delivers at the context's: with 24000 Hz input and a 48000 Hz
    // context, inputNeeded takes half a source frame per output frame at speed 1.
    source->configureStretcher(source->kind() == SoundSourceKind::Decoder ? sampleRate_ : source->sampleRate(),
                               seed);
  } catch (const std::bad_alloc&) {
    return Error(ErrorId::AUDIO_DATA_SOURCE_INIT_FAILED);
  } catch (const std::length_error&) {
    return Error(ErrorId::AUDIO_DATA_SOURCE_INIT_FAILED);
  }
  node->source = std::move(source);
  node->decoderHandle = decoder;
  // Incremented before use, so the first handle is 1.
  const SoundHandle handle = ++nextSoundHandle;
  // destroySound erases under the same mutex.
  std::lock_guard lock(impl->graphMutex);
  impl->sounds.emplace(handle, std::move(node));
  return handle;
}

Result<SoundHandle> AudioContext::createSoundFromData(types::Data data, std::string_view codec, std::uint64_t seed,
                                                      int maxFileChannels) {
  QOR_TRY_VOID(getImpl());
  // The match is exact, so "WAV" is refused, before the data is moved from.
  if (codec != "mp3" && codec != "wav") return Error(ErrorId::AUDIO_UNSUPPORTED_CODEC);
  QOR_TRY(auto source, makeEncodedAudioSource(std::move(data), codec, sampleRate_, channelCount_, maxFileChannels));
  return addSound(std::move(source), seed, 0);
}

Result<SoundHandle> AudioContext::createSoundFromBuffer(resource::BufferRegistry& registry, std::uint32_t bufferId,
                                                        std::uint64_t seed) {
  QOR_TRY_VOID(getImpl());
  // The buffer id is not checked here; while the buffer is absent, reads report NoDataAvailable.
  return addSound(makeBufferAudioSource(registry, bufferId, channelCount_), seed, 0);
}

Result<SoundHandle> AudioContext::createSoundFromDecoder(std::uint32_t decoder, std::uint32_t sampleRate,
                                                         std::uint64_t lengthInFrames, codec::CodecService& codec,
                                                         std::uint64_t seed) {
  QOR_TRY_VOID(getImpl());
  if (sampleRate == 0) return Error(ErrorId::AUDIO_RESAMPLER_INIT_FAILED);
  // The decoder's handle goes both to the source, which reads through it, and to the node; other
  // kinds of sound store 0 there.
  return addSound(makeDecoderAudioSource(codec, decoder, sampleRate, lengthInFrames, sampleRate_, channelCount_),
                  seed, decoder);
}

}  // namespace qor::audio
