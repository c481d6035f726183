// A request for the waveform of an audio block or a video fill, put on the
// entity by the thumbnail generator and served by the video playback
// system: the sound over [timeBegin, timeEnd] becomes numberOfSamples
// waveform values per channel, handed out in chunks of samplesPerChunk.
// The playback system removes the request after the last chunk or an
// error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/result/result.h"

namespace qor::editor {
struct AudioSampleReading;
}

namespace qor::compute {

// (chunk index, values interleaved by channel), or (0, error).
using AudioSampleCallback = std::function<void(std::int32_t, Result<std::vector<float>>)>;

struct AudioSampleRequest {
  std::int32_t numberOfSamples = 1;
  std::int32_t numberOfChannels = 1;
  std::int32_t samplesPerChunk = 1;
  double timeBegin = 0.0;
  double timeEnd = 0.0;
  AudioSampleCallback callback;
  // The source being read and the values gathered so far; empty until the
  // media has loaded. The last copy of the request to go releases them.
  std::shared_ptr<editor::AudioSampleReading> decoderHandle;
};

}  // namespace qor::compute
