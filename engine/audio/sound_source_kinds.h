// The three kinds of sound data sources, made by sound creation.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/audio/sound_source.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::resource {
class BufferRegistry;
}
namespace qor::codec {
class CodecService;
}

namespace qor::audio {

// A WAV or MP3 file in memory of at most `maxFileChannels` channels (0 or
// less: any); the source keeps a share of the bytes.
Result<std::unique_ptr<SoundSource>> makeEncodedAudioSource(types::Data data, std::string_view codec,
                                                            std::uint32_t sampleRate, std::uint32_t channels,
                                                            int maxFileChannels);
// Raw interleaved floats of a buffer at `sampleRate` with `channels`; the
// buffer need not exist yet and may grow. The registry must outlive it.
std::unique_ptr<SoundSource> makeBufferAudioSource(resource::BufferRegistry& registry, std::uint32_t bufferId,
                                                   std::uint32_t channels);
// The frames of a codec-service audio decoder at `decoderRate` (stereo),
// resampled to `sampleRate` when the two differ. The service must outlive it.
std::unique_ptr<SoundSource> makeDecoderAudioSource(codec::CodecService& codec, std::uint32_t decoder,
                                                    std::uint32_t decoderRate, std::uint64_t lengthInFrames,
                                                    std::uint32_t sampleRate, std::uint32_t channels);

}  // namespace qor::audio
