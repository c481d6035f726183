// The AAC bit rates the AAC encoders of the codec element sets take: at
// most 6144 bits per channel in a frame of 1024 samples (AAC-LC's own
// bound, which avenc_aac clamps to), and at least what the element needs
// (avenc_aac's cut-off frequency is the bit rate per channel over 5 in Hz,
// and below 1 Hz it fails to start with "negotiation problem").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::codec {

struct AacBitrateRange {
  std::int64_t min = 1;
  std::int64_t max = 0;
};
// What the encoder element `factory` takes at the sample rate and channel
// count, in bits per second.
AacBitrateRange aacEncoderBitrates(std::string_view factory, std::uint32_t sampleRate, std::uint32_t channels);

// The factory of the AAC encoder of the chosen codec element set (empty
// when none can be chosen).
std::string chosenAacEncoder();

}  // namespace qor::codec
