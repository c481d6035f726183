// A WAV file of interleaved 32-bit float samples at 48000 Hz in two
// channels: the header (a format chunk with the size of its extension, a
// fact chunk with the count of sample frames, the data chunk's header) and
// the samples as they lie in memory from byte kWavHeaderSize on.
#pragma once

#include <cstdint>
#include <span>

#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::exports {

inline constexpr std::uint32_t kWavHeaderSize = 58;

// "ENCODE.INSUFFICIENT_RESOURCES" when the file would not fit the format's
// 32-bit sizes (over 2^32 - 1 bytes) or its memory cannot be had.
Result<types::Data> writeWavFile(std::span<const float> samples);

}  // namespace qor::exports
