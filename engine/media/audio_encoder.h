// The AAC encoder of audio exports: a GStreamer pipeline (app source of
// interleaved 32-bit float frames, converter, the AAC encoder of the codec
// element set, app sink of raw AAC frames). Frames are pushed with
// timestamps from a 64-bit frame counter; the sink collects the encoded
// frames on its streaming thread under the encoder's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/result/result.h"

namespace qor::codec {

class AacEncoderPipeline {
 public:
  // "CODEC.AUDIO_ENCODER_CONFIG_INVALID" for other than 1 or 2 channels or
  // a rate outside 8000 ... 96000; the GStreamer creation errors.
  static Result<std::unique_ptr<AacEncoderPipeline>> create(std::uint32_t sampleRate, std::uint32_t channels,
                                                            std::uint32_t bitrate);
  ~AacEncoderPipeline();

  // Interleaved samples; whole frames of the encoder's channel count.
  Result<void> encode(const float* samples, std::size_t sampleCount);
  void finish();
  // None while encoding; the pipeline's error, or success at its end.
  std::optional<Result<void>> poll();
  std::vector<std::vector<std::uint8_t>> takeFrames();
  // Once the encoder has finished: the frames it put before the sound (its
  // priming), and the frames of sound it was given. The priming is what
  // the encoded frames last beyond the sound.
  std::uint64_t primingFrames();
  std::uint64_t framesEncoded() const;
  // The stream's AudioSpecificConfig (from the encoder's caps).
  std::vector<std::uint8_t> config();
  std::uint32_t sampleRate() const;
  std::uint32_t channels() const;

  struct Impl;

 private:
  AacEncoderPipeline();
  std::unique_ptr<Impl> impl_;
};

}  // namespace qor::codec
