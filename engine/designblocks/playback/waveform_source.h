// Where the samples of a waveform come from: the file of an audio block or
// the video of a video fill (a WAV or MP3 file read in place, an encoded
// track through a codec decoder) or an audio block's buffer of raw 48000 Hz
// stereo float samples. Sources read forward from the frame they were
// opened at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::editor {

class WaveformSource {
 public:
  virtual ~WaveformSource() = default;
  virtual std::uint32_t sampleRate() const = 0;
  virtual std::uint32_t channels() const = 0;
  // Moves to source frame `frame`.
  virtual void seek(std::uint64_t frame) = 0;
  // Up to `frames` interleaved frames; 0 when none are decoded yet or the
  // source has ended. Errors: the decoder's.
  virtual Result<std::uint64_t> read(float* out, std::uint64_t frames) = 0;
  virtual bool ended() = 0;
};

// The media is still loading: ask again later.
struct WaveformSourceLoading {};
using WaveformSourceOpening = std::variant<WaveformSourceLoading, Result<std::unique_ptr<WaveformSource>>>;

// The URI whose audio a waveform of `entity` reads (an audio block's file,
// a video fill's shown source).
std::string waveformUri(core::ServiceRegistry& services, ecs::Entity entity);

// Errors: "EDITOR.AUDIO_BUFFER_INVALID_URI", "EDITOR.AUDIO_BUFFER_NO_DATA",
// "EDITOR.AUDIO_BUFFER_INVALID_SIZE" for buffers; "EDITOR.AUDIO_FETCH_FAILED"
// for a file that does not load; "ENCODE.VIDEO_HAS_NO_AUDIO_TRACKS" for
// media without sound (a video without an audio track, GIF, APNG, Lottie);
// "EDITOR.AUDIO_DECODER_CREATE_FAILED" naming the decoder's reason.
WaveformSourceOpening openWaveformSource(core::ServiceRegistry& services, const std::string& uri);

}  // namespace qor::editor
