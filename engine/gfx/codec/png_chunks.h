// The chunk layout of a PNG file, checked before a decoder reads it: every
// chunk before the image data must lie within the bytes that follow it. A
// length beyond them would otherwise be taken as memory to read into before
// the file is found short. The image data (IDAT) is read in small pieces as
// it is inflated, and nothing after it is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qor::gfx {

// PNG chunk lengths are 31-bit numbers.
inline constexpr std::uint32_t kLargestPngChunk = 0x7FFFFFFF;

// Nothing when the chunks fit their file, else why not.
std::optional<std::string> checkPngChunks(std::span<const std::uint8_t> bytes);

}  // namespace qor::gfx
