// The level that exported sound keeps to: a mix louder than -0.5 dBFS (a
// little below full scale, where AAC encoders start to turn their input
// down so that their output does not clip) is turned down, smoothly over
// 10 ms on either side of each peak, to that level, the same for every
// format: WAV, M4A and the audio of MP4. A mix that stays below it is left
// exactly as it is.
#pragma once

#include <cstdint>
#include <span>

namespace qor::exports {

inline constexpr float kMixCeiling = 0.94406f;  // -0.5 dBFS

// Interleaved frames of `channels` channels at `sampleRate`, changed in
// place; all channels of a frame get the same gain.
void limitMix(std::span<float> samples, std::uint32_t channels, std::uint32_t sampleRate);

}  // namespace qor::exports
