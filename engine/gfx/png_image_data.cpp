/*
 * Finds the run of IDAT chunks in a PNG file and hands out their data in place, one piece at a
 * time. locatePngImageData makes sure that the run's chunks end inside the file.
 * PngImageDataPieces then walks them by count with no bounds checks of its own, so it needs the
 * same file bytes the run was located in.
 */
#include "engine/gfx/png_image_data.h"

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

// The CRC-32 covers the type and the data but not the length, hence the start at 4 and the 4 extra
// bytes.
bool crcMatches(const std::uint8_t* chunk, std::uint32_t length) {
  return libdeflate_crc32(0, chunk + 4, std::size_t(length) + 4) == imageDataWord(chunk + 8 + length);
}

}  // namespace

std::optional<PngImageData> locatePngImageData(std::span<const std::uint8_t> file) {
  PngImageData data;
  for (std::size_t at = kImageDataSignatureBytes; file.size() - at >= kChunkFrame;) {
    const std::uint32_t length = imageDataWord(file.data() + at);
    const bool idat = std::memcmp(file.data() + at + 4, "IDAT", 4) == 0;
    if (data.chunks > 0 && !idat) break;
    if (std::uint64_t(length) > file.size() - at - kChunkFrame) return std::nullopt;
    if (idat) {
      if (data.chunks++ == 0) data.firstChunk = at;
      data.bytes += length;
    }
    at += kChunkFrame + length;
  }
  if (data.chunks == 0) return std::nullopt;
  return data;
}

PngImageDataPieces::PngImageDataPieces(std::span<const std::uint8_t> file, const PngImageData& data)
    : chunk_(file.data() + data.firstChunk), left_(data.chunks) {}

// Chunks without data are passed over, so an empty span means the end of the run or a CRC-32
// mismatch, after which no more pieces come.
std::span<const std::uint8_t> PngImageDataPieces::next() {
  while (left_ > 0 && !failed_) {
    const std::uint32_t length = imageDataWord(chunk_);
    const std::uint8_t* at = chunk_;
    failed_ = !crcMatches(chunk_, length);
    chunk_ += kChunkFrame + length;
    --left_;
    if (!failed_ && length > 0) return {at + 8, length};
  }
  return {};
}

// Reading on to the end checks the CRC-32 of the chunks not yet taken.
void PngImageDataPieces::checkRest() {
  while (!next().empty()) {
  }
}

}  // namespace qor::gfx
