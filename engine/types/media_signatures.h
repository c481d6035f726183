// Content tests on the leading bytes of media files that the MIME type
// detection uses: MPEG audio frame headers, SubRip subtitles in UTF-8 and
// UTF-16, and animated PNG files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor::utils {

// The bytes begin with a plausible MPEG audio frame header: at least 4
// bytes, the sync bits (MPEG-1/2, or MPEG-2.5 layer III), a layer, and
// neither the reserved bitrate index 15 nor the reserved sample rate 3.
bool isMP3FrameHeader(const std::uint8_t* bytes, std::uint64_t size);

// At least 30 bytes of UTF-16 text with a byte order mark that start with a
// cue number and hold a timing arrow "-->" from byte 24 on, within the first
// 100 bytes, with a ":" or "," among the 12 code units before it.
bool isUtf16SubRip(const std::uint8_t* bytes, std::uint32_t size);

// Printable ASCII (after an optional UTF-8 byte order mark) that starts
// with a cue number, a line break and a timing line "h:m:s,ms --> h:m:s,ms"
// within its first 100 bytes.
bool isUtf8SubRip(const std::uint8_t* bytes, std::uint64_t size);

// A PNG file whose acTL chunk comes before its first IDAT chunk. The chunk
// walk stops at the first chunk that does not fit in the bytes.
bool isAnimatedPng(const std::uint8_t* bytes, std::uint64_t size);

}  // namespace qor::utils
