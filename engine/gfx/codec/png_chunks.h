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

// How a reader takes the chunks: the image data in small pieces as it is
// inflated, or every chunk whole, each read into memory of its declared
// length (as the animation library's reader does with the image data).
enum class PngChunkReading { ImageDataInPieces, WholeChunks };

// Nothing when the chunks fit their file, else why not. Read whole, every
// chunk up to IEND (or the file's end) must fit, the image data's too.
std::optional<std::string> checkPngChunks(std::span<const std::uint8_t> bytes,
                                          PngChunkReading reading = PngChunkReading::ImageDataInPieces);

}  // namespace qor::gfx
