// A WAV file of interleaved 32-bit float samples at 48000 Hz in two
// channels: the 44-byte header and the samples as they lie in memory.
#pragma once

#include <span>

#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::exports {

// "ENCODE.INSUFFICIENT_RESOURCES" when the file would not fit the format's
// 32-bit sizes (over 2^32 - 45 bytes) or its memory cannot be had.
Result<types::Data> writeWavFile(std::span<const float> samples);

}  // namespace qor::exports
