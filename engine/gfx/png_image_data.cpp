#include "engine/gfx/png_image_data.h"

#include <algorithm>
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

std::uint64_t joinedPngImageDataBytes(const PngImageData& data) { return data.chunks > 1 ? data.bytes : 0; }

std::optional<JoinedPngImageData> JoinedPngImageData::join(std::span<const std::uint8_t> file,
                                                           const PngImageData& data) {
  JoinedPngImageData joined;
  const std::uint8_t* chunk = file.data() + data.firstChunk;
  if (data.chunks == 1) {
    if (!crcMatches(chunk, imageDataWord(chunk))) return std::nullopt;
    joined.stream_ = {chunk + 8, data.bytes};
    return joined;
  }
  const std::size_t bytes = std::max<std::size_t>(data.bytes, 1);
  joined.owned_ = {static_cast<std::uint8_t*>(utils::allocateLargeBuffer(bytes)), utils::LargeBufferRelease{bytes}};
  if (!joined.owned_) return std::nullopt;
  std::uint8_t* to = joined.owned_.get();
  for (std::size_t i = 0; i < data.chunks; ++i) {
    const std::uint32_t length = imageDataWord(chunk);
    if (!crcMatches(chunk, length)) return std::nullopt;
    std::memcpy(to, chunk + 8, length);
    to += length;
    chunk += kChunkFrame + length;
  }
  joined.stream_ = {joined.owned_.get(), data.bytes};
  return joined;
}

}  // namespace qor::gfx
