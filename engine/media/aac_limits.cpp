/*
 * Gives an AAC encoder's bit rate range and the name of the chosen encoder.
 */
#include "engine/media/aac_limits.h"

#include "engine/media/gstreamer_runtime.h"

namespace qor::codec {

AacBitrateRange aacEncoderBitrates(std::string_view factory, std::uint32_t sampleRate, std::uint32_t channels) {
  AacBitrateRange range;
  // Multiplied in 64 bits: 2 channels at 48000 Hz give 576000.
  range.max = 6144 * std::int64_t(channels) * std::int64_t(sampleRate) / 1024;
  if (factory == "avenc_aac") range.min = 5 * std::int64_t(channels);
  return range;
}

std::string chosenAacEncoder() {
  const char* encoder = getCodecElementSet().set.aacEncoder;
  return encoder != nullptr ? encoder : "";
}

}  // namespace qor::codec
