// The M4A file of an audio export: the collected samples (48000 Hz stereo)
// go through the codec service's AAC encoder at 128 kbit/s, and the encoded
// frames into an MP4 file of one AAC track once the encoder has finished,
// with an edit list that skips the encoder's priming and ends with the
// samples.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::codec {
class AacEncoderPipeline;
}

namespace qor::exports {

class AacFileEncoder {
 public:
  static Result<std::unique_ptr<AacFileEncoder>> start(std::span<const float> samples);
  ~AacFileEncoder();
  // None while the encoder runs; then the file or the encoder's error.
  std::optional<Result<types::Data>> poll();

 private:
  std::unique_ptr<codec::AacEncoderPipeline> encoder_;
};

}  // namespace qor::exports
