/*
 * Walks the chunk list of a PNG held in memory to its first IDAT chunk, then hands out the data of
 * that run chunk by chunk as views into the file, without copying. Each length is checked against
 * the bytes left before the position moves past it. A CRC-32 mismatch sets a lasting failure that
 * ends the run.
 */
#include "engine/gfx/codec/png_image_data.h"

#include <cstring>

#include <libdeflate.h>

namespace qor::gfx {

namespace {

constexpr std::size_t kImageDataSignatureBytes = 8;
// Length, type and CRC-32 around a chunk's data.
constexpr std::size_t kChunkFrame = 12;

std::uint32_t imageDataWord(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

bool crcMatches(const std::uint8_t* chunk, std::uint32_t length) {
  // The sum covers type and data but not the length field: for 13 bytes of data, 17 bytes from
  // offset 4, compared with the word at offset 21.
  return libdeflate_crc32(0, chunk + 4, std::size_t(length) + 4) == imageDataWord(chunk + 8 + length);
}

}  // namespace

std::optional<PngImageData> locatePngImageData(std::span<const std::uint8_t> file) {
  // Needs a file of at least 8 bytes, since the subtraction is unsigned.
  for (std::size_t at = kImageDataSignatureBytes; file.size() - at >= kChunkFrame;) {
    if (std::memcmp(file.data() + at + 4, "IDAT", 4) == 0) return PngImageData{at};
    const std::uint32_t length = imageDataWord(file.data() + at);
    if (std::uint64_t(length) > file.size() - at - kChunkFrame) return std::nullopt;
    at += kChunkFrame + length;
  }
  return std::nullopt;
}

PngImageDataPieces::PngImageDataPieces(std::span<const std::uint8_t> file, const PngImageData& data)
    : chunk_(file.data() + data.firstChunk), end_(file.data() + file.size()) {}

std::span<const std::uint8_t> PngImageDataPieces::next() {
  while (!failed_ && std::size_t(end_ - chunk_) >= kChunkFrame && std::memcmp(chunk_ + 4, "IDAT", 4) == 0) {
    const std::uint32_t length = imageDataWord(chunk_);
    if (std::uint64_t(length) > std::size_t(end_ - chunk_) - kChunkFrame) break;
    const std::uint8_t* at = chunk_;
    failed_ = !crcMatches(chunk_, length);
    chunk_ += kChunkFrame + length;
    // An empty chunk is passed over, because an empty span tells the caller that the run is over.
    if (!failed_ && length > 0) return {at + 8, length};
  }
  // Nothing after the run is read again.
  chunk_ = end_;
  return {};
}

void PngImageDataPieces::checkRest() {
  while (!next().empty()) {
  }
}

}  // namespace qor::gfx
